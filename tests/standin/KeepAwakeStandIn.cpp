// Stand-ins for the desktop's keep-awake services, for the end-to-end tests
// on a private bus (DBUS_SESSION_BUS_ADDRESS):
//   lumaren_standin screensaver   owns org.freedesktop.ScreenSaver
//   lumaren_standin logind        owns org.freedesktop.login1
// Each prints "ready" once it owns its name, then one line per call it
// serves: "Inhibit <application> <reason> -> <cookie>", "UnInhibit <cookie>",
// "Inhibit <what> <who> <why> <mode>", and "released" when the last copy
// of the descriptor it handed out is closed, as logind ends an inhibitor.

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QSocketNotifier>

#include <unistd.h>

#include <cstdio>
#include <memory>

namespace {

void Say(const QString& line) {
  std::printf("%s\n", qPrintable(line));
  std::fflush(stdout);
}

class TScreenSaver : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

 public slots:
  uint Inhibit(const QString& application, const QString& reason) {
    const uint cookie = ++FLastCookie;
    Say(QStringLiteral("Inhibit %1 %2 -> %3").arg(application, reason).arg(cookie));
    return cookie;
  }
  void UnInhibit(uint cookie) { Say(QStringLiteral("UnInhibit %1").arg(cookie)); }

 private:
  uint FLastCookie = 40;
};

class TLogind : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")

 public slots:
  QDBusUnixFileDescriptor Inhibit(const QString& what, const QString& who, const QString& why, const QString& mode) {
    Say(QStringLiteral("Inhibit %1 %2 %3 %4").arg(what, who, why, mode));
    int ends[2] = {-1, -1};
    if (pipe(ends) != 0) return {};
    // The caller gets the writing end; ours reads end of file once every
    // copy of it is closed.
    auto* notifier = new QSocketNotifier(ends[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [notifier, fd = ends[0]] {
      char byte = 0;
      if (read(fd, &byte, 1) > 0) return;
      notifier->setEnabled(false);
      close(fd);
      Say(QStringLiteral("released"));
      notifier->deleteLater();
    });
    QDBusUnixFileDescriptor handed(ends[1]);  // keeps a copy of its own
    close(ends[1]);
    return handed;
  }
};

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  const QString service = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
  QDBusConnection bus = QDBusConnection::sessionBus();
  std::unique_ptr<QObject> object;
  QString name;
  QString path;
  if (service == QStringLiteral("screensaver")) {
    object = std::make_unique<TScreenSaver>();
    name = QStringLiteral("org.freedesktop.ScreenSaver");
    path = QStringLiteral("/org/freedesktop/ScreenSaver");
  } else if (service == QStringLiteral("logind")) {
    object = std::make_unique<TLogind>();
    name = QStringLiteral("org.freedesktop.login1");
    path = QStringLiteral("/org/freedesktop/login1");
  } else {
    std::fprintf(stderr, "usage: lumaren_standin screensaver|logind\n");
    return 2;
  }
  if (!bus.isConnected() || !bus.registerObject(path, object.get(), QDBusConnection::ExportAllSlots) ||
      !bus.registerService(name)) {
    std::fprintf(stderr, "cannot serve %s\n", qPrintable(name));
    return 1;
  }
  Say(QStringLiteral("ready"));
  return QCoreApplication::exec();
}

#include "KeepAwakeStandIn.moc"
