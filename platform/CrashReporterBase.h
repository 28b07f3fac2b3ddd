#pragma once
// The crash reporter's parts every system shares: what it keeps while it
// runs, the report of the exception being handled, writing it to the
// report file, and the mail that sends it. Each system keeps its dialog,
// its hooks and ThisProcess (qt/CrashReporter.cpp, win/CrashReporter.cpp).

#include <cstddef>
#include <exception>
#include <mutex>
#include <string>

#include "platform/CrashReport.h"
#include "platform/CrashReporter.h"

namespace lumaren::platform {

// Mail clients take long mailto: addresses, but not without end; the
// report file always has the whole text.
inline constexpr std::size_t CON_MaxMailtoLength = 8000;

struct TCrashReporterState {
  explicit TCrashReporterState(const TCrashReporterSettings& settings);

  TCrashReporterSettings Settings;
  std::string ReportFile;  // Settings.ReportFolder + "/bugreport.txt"
  std::mutex FileLock;     // reports may come from a worker thread
  bool DialogShowing = false;
  bool CloseRequested = false;
  std::terminate_handler PreviousTerminate = nullptr;
};

struct TCurrentException {
  std::string Type;
  std::string Text;  // what(); "" for an exception not derived from std::exception
};

// The exception being handled (inside a catch block or std::terminate).
TCurrentException CurrentException();

// What the running process says about itself in a report. The system's.
struct TReportingProcess {
  std::string Time;  // local time, "yyyy-mm-dd hh:mm:ss.zzz"
  std::string ExecutablePath;
  long ProcessId = 0;
};
TReportingProcess ThisProcess();

// A report's fields but the exception and the stack: the program, the
// process, where, and the log's last lines (a note when they cannot be read).
TCrashReport BaseReport(const TCrashReporterState& state, const std::string& where);

// The text of the report on exception, with the caller's stack without the
// skipFrames frames above the caller.
std::string ExceptionReport(const TCrashReporterState& state, const TCurrentException& exception,
                            const std::string& where, int skipFrames);

// Appends report to the report file; a failure is said on stderr.
void WriteReport(TCrashReporterState& state, const std::string& report);

// For the process's last moments: appends report only when no other
// thread holds the file (it may be the thread that failed). False when
// nothing was written.
bool WriteReportIfFree(TCrashReporterState& state, const std::string& report) noexcept;

// What ReportCurrentException does first everywhere: the report of
// exception, from where, written (its text returned) and said on stderr.
// Without a running reporter (state null) it is only said on stderr, and
// "" returned. The stack starts at ReportCurrentException's caller.
std::string WriteCurrentExceptionReport(TCrashReporterState* state, const TCurrentException& exception,
                                        const std::string& where);

// "Send Report": a mailto: URL to the support address, the report in its
// body, shortened when too long with a note naming the report file.
std::string ReportMailtoUrl(const TCrashReporterState& state, const std::string& report);

}  // namespace lumaren::platform
