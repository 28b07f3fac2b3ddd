// The crash reporter's Qt side: the process's time and file for a report,
// the fatal signals and std::terminate, the dialog that asks the user what
// to do, and the actions behind its buttons.

#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QGuiApplication>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QThread>
#include <QUrl>

#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "platform/CrashReport.h"
#include "platform/CrashReporter.h"
#include "platform/CrashReporterBase.h"
#include "platform/FatalSignals.h"
#include "platform/Files.h"

namespace lumaren::platform {

namespace {

std::unique_ptr<TCrashReporterState> GCrashReporter;

bool DialogWanted() {
  const QByteArray choice = qgetenv("LUMAREN_CRASH_DIALOG");
  if (choice == "0") return false;
  if (choice == "1") return true;
  // No one would see it: the program goes on by itself.
  const QString platform = QGuiApplication::platformName();
  return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

enum class TChoice { chSend, chContinue, chRestart, chClose };

TChoice AskUser(const TCrashReporterState& state, const TCurrentException& exception, const std::string& report) {
  QMessageBox box(QMessageBox::Critical, QString::fromStdString(state.Settings.ProgramName),
                  QStringLiteral("An error occurred in the application."));
  box.setWindowFlag(Qt::WindowStaysOnTopHint);  // above a full-screen display
  box.setInformativeText(QString::fromStdString(exception.Type + ": " + exception.Text));
  box.setDetailedText(QString::fromStdString(report));  // "Show Details..."
  QPushButton* send = box.addButton(QStringLiteral("Send Report"), QMessageBox::ActionRole);
  QPushButton* continueButton = box.addButton(QStringLiteral("Continue"), QMessageBox::AcceptRole);
  QPushButton* restart = box.addButton(QStringLiteral("Restart"), QMessageBox::ActionRole);
  QPushButton* close = box.addButton(QStringLiteral("Close"), QMessageBox::DestructiveRole);
  box.setDefaultButton(continueButton);
  box.setEscapeButton(continueButton);
  box.exec();
  const QAbstractButton* clicked = box.clickedButton();
  if (clicked == send) return TChoice::chSend;
  if (clicked == restart) return TChoice::chRestart;
  if (clicked == close) return TChoice::chClose;
  return TChoice::chContinue;
}

void SendReport(const TCrashReporterState& state, const std::string& report) {
  const std::string url = ReportMailtoUrl(state, report);
  if (!QDesktopServices::openUrl(QUrl::fromEncoded(QByteArray::fromStdString(url))))
    std::fprintf(stderr, "%s: no mail program to send the report\n", state.Settings.ProgramName.c_str());
}

// Ends the program through its normal close once the failed handler has
// returned; a second request (the close itself failed) ends the event loop.
void RequestClose(TCrashReporterState& state) {
  if (state.CloseRequested) {
    QCoreApplication::exit(1);
    return;
  }
  state.CloseRequested = true;
  std::function<void()> close = state.Settings.CloseProgram;
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [close] {
        if (close) close();
        // Leaves every event loop, also those of modal dialogs still open.
        QCoreApplication::quit();
      },
      Qt::QueuedConnection);
}

void Restart(TCrashReporterState& state) {
  QStringList arguments = QCoreApplication::arguments();
  if (!arguments.isEmpty()) arguments.removeFirst();
  std::vector<std::string> programArguments;
  for (const QString& argument : arguments) programArguments.push_back(argument.toStdString());
  const std::vector<std::string> commandLine =
      RestartCommandLine(static_cast<long>(QCoreApplication::applicationPid()),
                         QCoreApplication::applicationFilePath().toStdString(), programArguments);
  QStringList launcherArguments;
  for (std::size_t i = 1; i < commandLine.size(); ++i) launcherArguments << QString::fromStdString(commandLine[i]);
  if (!QProcess::startDetached(QString::fromStdString(commandLine[0]), launcherArguments))
    std::fprintf(stderr, "%s: cannot restart the program\n", state.Settings.ProgramName.c_str());
  RequestClose(state);
}

[[noreturn]] void OnTerminate() {
  if (TCrashReporterState* state = GCrashReporter.get()) {
    const std::string report = ExceptionReport(*state, CurrentException(), "std::terminate", 0);
    // When the file is busy (the thread that failed may hold it) the signal
    // handler's minimal report must do.
    if (WriteReportIfFree(*state, report)) MarkFatalReportWritten();
  }
  std::abort();
}

}  // namespace

TReportingProcess ThisProcess() {
  TReportingProcess process;
  process.Time = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")).toStdString();
  process.ExecutablePath = QCoreApplication::instance() ? QCoreApplication::applicationFilePath().toStdString() : "";
  process.ProcessId = static_cast<long>(QCoreApplication::applicationPid());
  return process;
}

void CrashReporterModuleStart(const TCrashReporterSettings& settings) {
  if (GCrashReporter) CrashReporterModuleEnd();
  auto state = std::make_unique<TCrashReporterState>(settings);
  CreateFolders(Utf8Path(settings.ReportFolder));
  // A fatal signal's report is appended untrimmed; trim it now.
  WriteReport(*state, "");
  InstallFatalSignalHandlers(state->ReportFile, settings.ProgramName + " " + settings.ProgramVersion);
  state->PreviousTerminate = std::set_terminate(OnTerminate);
  GCrashReporter = std::move(state);
}

void CrashReporterModuleEnd() {
  if (!GCrashReporter) return;
  RemoveFatalSignalHandlers();
  std::set_terminate(GCrashReporter->PreviousTerminate);
  GCrashReporter.reset();
}

bool CrashReporterStarted() { return GCrashReporter != nullptr; }

std::string BugReportFileName() { return GCrashReporter ? GCrashReporter->ReportFile : std::string(); }

void ReportCurrentException(const std::string& where) {
  const TCurrentException exception = CurrentException();
  TCrashReporterState* state = GCrashReporter.get();
  const std::string report = WriteCurrentExceptionReport(state, exception, where);
  if (!state) return;
  QCoreApplication* app = QCoreApplication::instance();
  const bool mainThread = app && QThread::currentThread() == app->thread();
  // One dialog at a time: a handler that keeps failing while the dialog is
  // open only adds reports.
  if (!mainThread || state->DialogShowing || !DialogWanted() || !qobject_cast<QApplication*>(app)) return;
  state->DialogShowing = true;
  TChoice choice;
  while ((choice = AskUser(*state, exception, report)) == TChoice::chSend) SendReport(*state, report);
  state->DialogShowing = false;
  if (choice == TChoice::chRestart) Restart(*state);
  else if (choice == TChoice::chClose) RequestClose(*state);
}

}  // namespace lumaren::platform
