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
#include <string>

#include "platform/CrashReport.h"
#include "platform/CrashReporterBase.h"
#include "platform/Files.h"
#include "platform/win/CrashReportWin.h"
#include "platform/win/WideText.h"

namespace lumaren::platform {

namespace {

// btSend is 101 and the rest follow, up to btClose at 105, apart from the dialog's own IDCANCEL
// that AskUser maps.
enum TButton : int { btSend = 101, btShow, btContinue, btRestart, btClose };

// MainThread is the only thread that may show the dialog; RestartRequested is read only when the
// module ends; PreviousFilter is put back then.
struct TWinCrashReporterState : TCrashReporterState {
  using TCrashReporterState::TCrashReporterState;
  DWORD MainThread = 0;
  bool RestartRequested = false;
  LPTOP_LEVEL_EXCEPTION_FILTER PreviousFilter = nullptr;
};

// Null before CrashReporterModuleStart and after CrashReporterModuleEnd; every hook checks it
// before use.
std::unique_ptr<TWinCrashReporterState> GCrashReporter;

std::string LocalTime() {
  SYSTEMTIME t{};
  ::GetLocalTime(&t);
  char text[32];
  // "YYYY-MM-DD hh:mm:ss.mmm" is 23 characters plus the NUL, within the 32.
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u.%03u", t.wYear, t.wMonth, t.wDay, t.wHour,
                t.wMinute, t.wSecond, t.wMilliseconds);
  return text;
}

std::string ExecutablePath() {
  wchar_t path[MAX_PATH] = {};
  const DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  return Narrow(path, length);
}

bool DialogWanted() {
  const char* choice = std::getenv("LUMAREN_CRASH_DIALOG");
  // Only the exact value "0" turns the dialog off; unset, empty or any other value keeps it.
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
  // The active window of this thread, or null when it has none, in which case the dialog stands
  // alone.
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
  // A dialog that cannot be shown, or one cancelled with Esc or its close box, counts as Continue.
  if (FAILED(::TaskDialogIndirect(&config, &chosen, nullptr, nullptr))) return btContinue;
  return chosen == IDCANCEL ? btContinue : chosen;
}

void Open(const std::string& what) {
  ::ShellExecuteW(nullptr, L"open", Widen(what).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

// The report travels as a mailto URL opened by whatever the shell has for mail.
void SendReport(const TCrashReporterState& state, const std::string& report) { Open(ReportMailtoUrl(state, report)); }

// The failed handler returns first; the close runs from the message loop,
// any modal loop included, as "Exit Program" would.
void CALLBACK CloseLater(HWND, UINT, UINT_PTR timer, DWORD) {
  ::KillTimer(nullptr, timer);
  TWinCrashReporterState* state = GCrashReporter.get();
  // CloseProgram is optional; without it the quit message alone ends the loop.
  if (state && state->Settings.CloseProgram) state->Settings.CloseProgram();
  ::PostQuitMessage(1);
}

void RequestClose(TCrashReporterState& state) {
  // A second request, with a close already pending or run, posts the quit at once and skips
  // CloseProgram.
  if (state.CloseRequested) {
    ::PostQuitMessage(1);
    return;
  }
  state.CloseRequested = true;
  ::SetTimer(nullptr, 0, 0, CloseLater);
}

void StartAgain() {
  // The quotes keep a path with spaces as one name; no arguments are passed, so the new start gets
  // none of this one's.
  std::wstring commandLine = L"\"" + Widen(ExecutablePath()) + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // CreateProcessW may write into the command line, hence the non-const buffer; both handles are
  // closed at once, since the new process is never waited on.
  if (::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                       &process)) {
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
  }
}

[[noreturn]] void OnTerminate() {
  if (TWinCrashReporterState* state = GCrashReporter.get()) {
    WriteReportIfFree(*state, ExceptionReport(*state, CurrentException(), "std::terminate", 0));
  }
  // Ends with abort rather than calling the previous terminate handler.
  std::abort();
}

// A system exception nothing handled: an access violation, a division by
// zero. The report names its code and where it happened; the process ends.
LONG WINAPI OnUnhandledException(EXCEPTION_POINTERS* pointers) {
  if (TWinCrashReporterState* state = GCrashReporter.get()) {
    TCrashReport report = BaseReport(*state, "unhandled system exception");
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lx", static_cast<unsigned long>(pointers->ExceptionRecord->ExceptionCode));
    report.ExceptionType = std::string("system exception ") + code;
    report.ExceptionText = "at " + ModuleOffset(pointers->ExceptionRecord->ExceptionAddress);
    // The trace is just the faulting address, as frame #0.
    report.StackTrace = {"#0  " + ModuleOffset(pointers->ExceptionRecord->ExceptionAddress)};
    WriteReportIfFree(*state, FormatCrashReport(report));
  }
  // Ends the process without calling the previous filter.
  return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

TReportingProcess ThisProcess() {
  TReportingProcess process;
  process.Time = LocalTime();
  process.ExecutablePath = ExecutablePath();
  process.ProcessId = static_cast<long>(::GetCurrentProcessId());
  return process;
}

void CrashReporterModuleStart(const TCrashReporterSettings& settings) {
  // A repeated start first undoes the earlier one, so the saved hooks are the ones from before the
  // reporter, never its own.
  if (GCrashReporter) CrashReporterModuleEnd();
  auto state = std::make_unique<TWinCrashReporterState>(settings);
  state->MainThread = ::GetCurrentThreadId();
  std::error_code error;
  // A folder that cannot be made is ignored here.
  std::filesystem::create_directories(Utf8Path(settings.ReportFolder), error);
  state->PreviousTerminate = std::set_terminate(OnTerminate);
  state->PreviousFilter = ::SetUnhandledExceptionFilter(OnUnhandledException);
  // Until this line a crash finds no reporter and writes no report.
  GCrashReporter = std::move(state);
}

void CrashReporterModuleEnd() {
  if (!GCrashReporter) return;
  ::SetUnhandledExceptionFilter(GCrashReporter->PreviousFilter);
  std::set_terminate(GCrashReporter->PreviousTerminate);
  // Read before the state is destroyed; the restart itself waits until the hooks are gone.
  const bool restart = GCrashReporter->RestartRequested;
  GCrashReporter.reset();
  // The single-instance guard has gone by now, so the new start runs.
  if (restart) StartAgain();
}

bool CrashReporterStarted() { return GCrashReporter != nullptr; }

std::string BugReportFileName() { return GCrashReporter ? GCrashReporter->ReportFile : std::string(); }

void ReportCurrentException(const std::string& where) {
  const TCurrentException exception = CurrentException();
  TWinCrashReporterState* state = GCrashReporter.get();
  const std::string report = WriteCurrentExceptionReport(state, exception, where);
  // No reporter means the report call above stands alone, with no dialog.
  if (!state) return;
  // One dialog at a time: a handler that keeps failing while the dialog is
  // open only adds reports.
  if (::GetCurrentThreadId() != state->MainThread || state->DialogShowing || !DialogWanted()) return;
  // Stays set while the dialog's modal loop runs, so a failure reported from inside it writes a
  // report and returns.
  state->DialogShowing = true;
  int choice;
  // Send and Show come back to the dialog; only Continue, Restart or Close leave, and Continue
  // does nothing more.
  while ((choice = AskUser(*state, exception, report)) == btSend || choice == btShow) {
    if (choice == btSend) SendReport(*state, report);
    else Open(state->ReportFile);
  }
  state->DialogShowing = false;
  if (choice == btRestart) {
    // Acted on only in CrashReporterModuleEnd, after the program has closed.
    state->RestartRequested = true;
    RequestClose(*state);
  } else if (choice == btClose) {
    RequestClose(*state);
  }
}

}  // namespace lumaren::platform
