// The crash reporter on Windows: an exception that escapes a window
// procedure or a timer tick, std::terminate and an unhandled system
// exception leave a report in "bugreport.txt". On the main thread the user
// is then asked what to do next: send the report by mail, look at it,
// continue, restart the program or close it.

#include "platform/CrashReporter.h"

#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>

#include "platform/CrashReport.h"
#include "platform/Files.h"
#include "platform/win/CrashReportWin.h"
#include "platform/win/WideText.h"

namespace lumaren::platform {

namespace {

constexpr std::size_t CON_MaxMailtoLength = 8000;

enum TButton : int { btSend = 101, btShow, btContinue, btRestart, btClose };

struct TCrashReporterState {
  TCrashReporterSettings Settings;
  std::string ReportFile;
  std::mutex FileLock;
  DWORD MainThread = 0;
  bool DialogShowing = false;
  bool CloseRequested = false;
  bool RestartRequested = false;
  std::terminate_handler PreviousTerminate = nullptr;
  LPTOP_LEVEL_EXCEPTION_FILTER PreviousFilter = nullptr;
};

std::unique_ptr<TCrashReporterState> GCrashReporter;

struct TCurrentException {
  std::string Type;
  std::string Text;
};

TCurrentException CurrentException() {
  TCurrentException current;
  current.Type = CurrentExceptionTypeName();
  if (std::exception_ptr exception = std::current_exception()) {
    try {
      std::rethrow_exception(exception);
    } catch (const std::exception& e) {
      current.Text = e.what();
    } catch (...) {
    }
  }
  return current;
}

std::string LocalTime() {
  SYSTEMTIME t{};
  ::GetLocalTime(&t);
  char text[32];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u.%03u", t.wYear, t.wMonth, t.wDay, t.wHour,
                t.wMinute, t.wSecond, t.wMilliseconds);
  return text;
}

std::string ExecutablePath() {
  wchar_t path[MAX_PATH] = {};
  const DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  return Narrow(path, length);
}

TCrashReport BaseReport(const TCrashReporterState& state, const std::string& where) {
  TCrashReport report;
  report.Time = LocalTime();
  report.ProgramName = state.Settings.ProgramName;
  report.ProgramVersion = state.Settings.ProgramVersion;
  report.ExecutablePath = ExecutablePath();
  report.ProcessId = static_cast<long>(::GetCurrentProcessId());
  report.Where = where;
  if (state.Settings.LastLogLines) {
    try {
      report.LastLogLines = state.Settings.LastLogLines();
    } catch (...) {
      report.LastLogLines = "(the log could not be read)";
    }
  }
  return report;
}

std::string BuildReport(const TCrashReporterState& state, const TCurrentException& exception,
                        const std::string& where, int skipFrames) {
  TCrashReport report = BaseReport(state, where);
  report.ExceptionType = exception.Type;
  report.ExceptionText = exception.Text;
  report.StackTrace = CurrentStackTrace(skipFrames + 1);
  return FormatCrashReport(report);
}

void WriteReport(TCrashReporterState& state, const std::string& report) {
  std::lock_guard<std::mutex> lock(state.FileLock);
  try {
    AppendBugReport(state.ReportFile, report);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: cannot write the bug report: %s\n", state.Settings.ProgramName.c_str(), e.what());
  }
}

bool DialogWanted() {
  const char* choice = std::getenv("LUMAREN_CRASH_DIALOG");
  return !(choice && std::string(choice) == "0");
}

int AskUser(const TCrashReporterState& state, const TCurrentException& exception, const std::string& report) {
  const std::wstring title = Widen(state.Settings.ProgramName);
  const std::wstring content = Widen(exception.Type + ": " + exception.Text);
  const std::wstring details = Widen(report);
  const TASKDIALOG_BUTTON buttons[] = {{btSend, L"Send Report"},
                                       {btShow, L"Show Report"},
                                       {btContinue, L"Continue"},
                                       {btRestart, L"Restart"},
                                       {btClose, L"Close"}};
  TASKDIALOGCONFIG config{};
  config.cbSize = sizeof config;
  config.hwndParent = ::GetActiveWindow();
  config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION | TDF_EXPAND_FOOTER_AREA;
  config.pszWindowTitle = title.c_str();
  config.pszMainIcon = TD_ERROR_ICON;
  config.pszMainInstruction = L"An error occurred in the application.";
  config.pszContent = content.c_str();
  config.pszExpandedInformation = details.c_str();
  config.pszCollapsedControlText = L"Show details";
  config.pszExpandedControlText = L"Hide details";
  config.cButtons = static_cast<UINT>(std::size(buttons));
  config.pButtons = buttons;
  config.nDefaultButton = btContinue;
  int chosen = btContinue;
  if (FAILED(::TaskDialogIndirect(&config, &chosen, nullptr, nullptr))) return btContinue;
  return chosen == IDCANCEL ? btContinue : chosen;
}

void Open(const std::string& what) {
  ::ShellExecuteW(nullptr, L"open", Widen(what).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void SendReport(const TCrashReporterState& state, const std::string& report) {
  const std::string subject = state.Settings.ProgramName + " " + state.Settings.ProgramVersion + " bug report";
  const std::string note = "\n\n[The report was shortened. The whole report is in " + state.ReportFile + "]";
  Open(MailtoUrl(state.Settings.SupportAddress, subject, report, CON_MaxMailtoLength, note));
}

// The failed handler returns first; the close runs from the message loop,
// any modal loop included, as "Exit Program" would.
void CALLBACK CloseLater(HWND, UINT, UINT_PTR timer, DWORD) {
  ::KillTimer(nullptr, timer);
  TCrashReporterState* state = GCrashReporter.get();
  if (state && state->Settings.CloseProgram) state->Settings.CloseProgram();
  ::PostQuitMessage(1);
}

void RequestClose(TCrashReporterState& state) {
  if (state.CloseRequested) {
    ::PostQuitMessage(1);
    return;
  }
  state.CloseRequested = true;
  ::SetTimer(nullptr, 0, 0, CloseLater);
}

void StartAgain() {
  std::wstring commandLine = L"\"" + Widen(ExecutablePath()) + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                       &process)) {
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
  }
}

[[noreturn]] void OnTerminate() {
  if (TCrashReporterState* state = GCrashReporter.get()) {
    const std::string report = BuildReport(*state, CurrentException(), "std::terminate", 0);
    std::unique_lock<std::mutex> lock(state->FileLock, std::try_to_lock);
    if (lock.owns_lock()) {
      try {
        AppendBugReport(state->ReportFile, report);
      } catch (...) {
      }
    }
  }
  std::abort();
}

// A system exception nothing handled: an access violation, a division by
// zero. The report names its code and where it happened; the process ends.
LONG WINAPI OnUnhandledException(EXCEPTION_POINTERS* pointers) {
  if (TCrashReporterState* state = GCrashReporter.get()) {
    TCrashReport report = BaseReport(*state, "unhandled system exception");
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lx", static_cast<unsigned long>(pointers->ExceptionRecord->ExceptionCode));
    report.ExceptionType = std::string("system exception ") + code;
    report.ExceptionText = "at " + ModuleOffset(pointers->ExceptionRecord->ExceptionAddress);
    report.StackTrace = {"#0  " + ModuleOffset(pointers->ExceptionRecord->ExceptionAddress)};
    std::unique_lock<std::mutex> lock(state->FileLock, std::try_to_lock);
    if (lock.owns_lock()) {
      try {
        AppendBugReport(state->ReportFile, FormatCrashReport(report));
      } catch (...) {
      }
    }
  }
  return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

void CrashReporterModuleStart(const TCrashReporterSettings& settings) {
  if (GCrashReporter) CrashReporterModuleEnd();
  auto state = std::make_unique<TCrashReporterState>();
  state->Settings = settings;
  state->ReportFile = settings.ReportFolder + "/" + CON_BugReportFileName;
  state->MainThread = ::GetCurrentThreadId();
  std::error_code error;
  std::filesystem::create_directories(Utf8Path(settings.ReportFolder), error);
  state->PreviousTerminate = std::set_terminate(OnTerminate);
  state->PreviousFilter = ::SetUnhandledExceptionFilter(OnUnhandledException);
  GCrashReporter = std::move(state);
}

void CrashReporterModuleEnd() {
  if (!GCrashReporter) return;
  ::SetUnhandledExceptionFilter(GCrashReporter->PreviousFilter);
  std::set_terminate(GCrashReporter->PreviousTerminate);
  const bool restart = GCrashReporter->RestartRequested;
  GCrashReporter.reset();
  // The single-instance guard has gone by now, so the new start runs.
  if (restart) StartAgain();
}

bool CrashReporterStarted() { return GCrashReporter != nullptr; }

std::string BugReportFileName() { return GCrashReporter ? GCrashReporter->ReportFile : std::string(); }

void ReportCurrentException(const std::string& where) {
  const TCurrentException exception = CurrentException();
  TCrashReporterState* state = GCrashReporter.get();
  if (!state) {
    std::fprintf(stderr, "Unhandled %s: %s (%s)\n", exception.Type.c_str(), exception.Text.c_str(), where.c_str());
    return;
  }
  const std::string report = BuildReport(*state, exception, where, 1);
  WriteReport(*state, report);
  std::fprintf(stderr, "%s: an error occurred (%s: %s); report appended to %s\n",
               state->Settings.ProgramName.c_str(), exception.Type.c_str(), exception.Text.c_str(),
               state->ReportFile.c_str());
  // One dialog at a time: a handler that keeps failing while the dialog is
  // open only adds reports.
  if (::GetCurrentThreadId() != state->MainThread || state->DialogShowing || !DialogWanted()) return;
  state->DialogShowing = true;
  int choice;
  while ((choice = AskUser(*state, exception, report)) == btSend || choice == btShow) {
    if (choice == btSend) SendReport(*state, report);
    else Open(state->ReportFile);
  }
  state->DialogShowing = false;
  if (choice == btRestart) {
    state->RestartRequested = true;
    RequestClose(*state);
  } else if (choice == btClose) {
    RequestClose(*state);
  }
}

void ReportException(std::exception_ptr error, const std::string& where) {
  if (!error) return;
  try {
    std::rethrow_exception(error);
  } catch (...) {
    ReportCurrentException(where);
  }
}

}  // namespace lumaren::platform
