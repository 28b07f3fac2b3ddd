// Keep-awake on Linux, by every means the machine offers, each on its own:
// - the desktop session's screen saver is inhibited over D-Bus
//   (org.freedesktop.ScreenSaver on the session bus);
// - systemd-logind holds an "idle:sleep" block inhibitor for as long as we
//   keep its descriptor (org.freedesktop.login1 on the system bus);
// - on X11 the server's own screen saver and DPMS timers are suspended,
//   which is all a bare X kiosk has.
// A service that starts (or restarts) while the node wants to stay awake is
// asked at once: a session whose screen saver comes up after the node is
// still held. Without a bus, a service or an X display, that part quietly
// does nothing.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QDBusUnixFileDescriptor>
#include <QGuiApplication>

#include <memory>
#include <optional>

#include "platform/ExecutionState.h"
#include "platform/linux/X11ScreenSaver.h"

namespace lumaren::platform {

namespace {

// A missing service must not hold up start-up or shut-down.
constexpr int kCallTimeoutMs = 1000;

const QString kScreenSaverService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kLogindService = QStringLiteral("org.freedesktop.login1");

class TLinuxExecutionState : public TExecutionState {
 public:
  TLinuxExecutionState() {
    FScreenSaverWatcher = Watch(QDBusConnection::sessionBus(), kScreenSaverService, [this](bool present) {
      // A new owner knows nothing of the old owner's cookie.
      FScreenSaverCookie.reset();
      if (present && FAwake) FScreenSaverCookie = InhibitScreenSaver();
    });
    FLogindWatcher = Watch(QDBusConnection::systemBus(), kLogindService, [this](bool present) {
      FSleepInhibitor = QDBusUnixFileDescriptor();
      if (present && FAwake) FSleepInhibitor = InhibitSleep();
    });
  }

  ~TLinuxExecutionState() override { Release(); }

  void SetExecutionState(std::uint32_t flags) override {
    const bool awake = (flags & CON_ES_CONTINUOUS) && (flags & (CON_ES_SYSTEM_REQUIRED | CON_ES_DISPLAY_REQUIRED));
    if (awake) {
      Acquire();
    } else if (flags & CON_ES_CONTINUOUS) {
      Release();
    }
  }

  std::vector<std::string> Holds() const override {
    std::vector<std::string> holds;
    if (FScreenSaverCookie) holds.emplace_back("session screen saver inhibited (org.freedesktop.ScreenSaver)");
    if (FSleepInhibitor.isValid()) holds.emplace_back("idle and sleep blocked by logind");
    if (FX11.Held())
      holds.emplace_back(FX11.DpmsEnabled() ? "X screen saver and DPMS suspended" : "X screen saver suspended");
    return holds;
  }

  std::vector<std::string> Missing() const override {
    std::vector<std::string> missing;
    if (!FScreenSaverCookie) missing.emplace_back("no session screen saver service (inhibited when one starts)");
    if (!FSleepInhibitor.isValid()) missing.emplace_back("no logind (blocked when it starts)");
    if (FX11Wanted && !FX11.Held() && !FX11.Problem().empty()) missing.emplace_back(FX11.Problem());
    return missing;
  }

 private:
  // onOwnerChanged(present) runs when the service goes, comes or moves to
  // a new owner.
  template <typename TOnOwnerChanged>
  static std::unique_ptr<QDBusServiceWatcher> Watch(const QDBusConnection& bus, const QString& service,
                                                    TOnOwnerChanged onOwnerChanged) {
    if (!bus.isConnected()) return nullptr;
    auto watcher = std::make_unique<QDBusServiceWatcher>(service, bus, QDBusServiceWatcher::WatchForOwnerChange);
    QObject::connect(watcher.get(), &QDBusServiceWatcher::serviceOwnerChanged, watcher.get(),
                     [onOwnerChanged](const QString&, const QString&, const QString& newOwner) {
                       onOwnerChanged(!newOwner.isEmpty());
                     });
    return watcher;
  }

  void Acquire() {
    FAwake = true;
    if (!FScreenSaverCookie) FScreenSaverCookie = InhibitScreenSaver();
    if (!FSleepInhibitor.isValid()) FSleepInhibitor = InhibitSleep();
    if (FX11Wanted) FX11.Acquire();
  }

  void Release() {
    FAwake = false;
    if (FScreenSaverCookie) {
      QDBusConnection bus = QDBusConnection::sessionBus();
      if (bus.isConnected()) {
        QDBusMessage call = QDBusMessage::createMethodCall(kScreenSaverService, QStringLiteral("/org/freedesktop/ScreenSaver"),
                                                           kScreenSaverService, QStringLiteral("UnInhibit"));
        call << *FScreenSaverCookie;
        bus.call(call, QDBus::Block, kCallTimeoutMs);
      }
      FScreenSaverCookie.reset();
    }
    // Dropping the last copy of the descriptor ends logind's inhibitor.
    FSleepInhibitor = QDBusUnixFileDescriptor();
    FX11.Release();
  }

  static std::optional<uint> InhibitScreenSaver() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return std::nullopt;
    QDBusMessage call = QDBusMessage::createMethodCall(kScreenSaverService, QStringLiteral("/org/freedesktop/ScreenSaver"),
                                                       kScreenSaverService, QStringLiteral("Inhibit"));
    call << QStringLiteral("Lumaren") << QStringLiteral("Showing the display");
    QDBusReply<uint> reply = bus.call(call, QDBus::Block, kCallTimeoutMs);
    if (!reply.isValid()) return std::nullopt;
    return reply.value();
  }

  static QDBusUnixFileDescriptor InhibitSleep() {
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) return {};
    QDBusMessage call = QDBusMessage::createMethodCall(kLogindService, QStringLiteral("/org/freedesktop/login1"),
                                                       QStringLiteral("org.freedesktop.login1.Manager"),
                                                       QStringLiteral("Inhibit"));
    call << QStringLiteral("idle:sleep") << QStringLiteral("Lumaren") << QStringLiteral("Showing the display")
         << QStringLiteral("block");
    QDBusReply<QDBusUnixFileDescriptor> reply = bus.call(call, QDBus::Block, kCallTimeoutMs);
    return reply.isValid() ? reply.value() : QDBusUnixFileDescriptor();
  }

  bool FAwake = false;
  std::optional<uint> FScreenSaverCookie;
  QDBusUnixFileDescriptor FSleepInhibitor;
  // The X screen saver is the window system's: held only where the window is
  // on X11 (not offscreen, not on Wayland).
  const bool FX11Wanted = QGuiApplication::platformName() == QStringLiteral("xcb");
  TX11ScreenSaver FX11;
  std::unique_ptr<QDBusServiceWatcher> FScreenSaverWatcher;
  std::unique_ptr<QDBusServiceWatcher> FLogindWatcher;
};

}  // namespace

std::unique_ptr<TExecutionState> NewSessionExecutionState() { return std::make_unique<TLinuxExecutionState>(); }

}  // namespace lumaren::platform
