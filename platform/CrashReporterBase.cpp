/*
 * Builds the text of an exception report and appends it to the report file. CurrentException reads
 * the exception being handled, BaseReport fills the program and process fields, and
 * ExceptionReport adds the exception and stack and formats the result. WriteReport and
 * WriteReportIfFree append it under FileLock. WriteCurrentExceptionReport chains these steps, and
 * ReportMailtoUrl wraps a finished report for mail.
 */
#include "platform/CrashReporterBase.h"

#include <cstdio>
#include <stdexcept>

namespace lumaren::platform {

TCrashReporterState::TCrashReporterState(const TCrashReporterSettings& settings)
    : Settings(settings), ReportFile(settings.ReportFolder + "/" + CON_BugReportFileName) {}

TCurrentException CurrentException() {
  TCurrentException current;
  current.Type = CurrentExceptionTypeName();
  if (std::exception_ptr exception = std::current_exception()) {
    try {
      // Rethrowing is the only way to reach what(); an exception not derived from std::exception
      // lands in catch (...) and leaves Text empty.
      std::rethrow_exception(exception);
    } catch (const std::exception& e) {
      current.Text = e.what();
    } catch (...) {
    }
  }
  return current;
}

TCrashReport BaseReport(const TCrashReporterState& state, const std::string& where) {
  const TReportingProcess process = ThisProcess();
  TCrashReport report;
  report.Time = process.Time;
  report.ProgramName = state.Settings.ProgramName;
  report.ProgramVersion = state.Settings.ProgramVersion;
  report.ExecutablePath = process.ExecutablePath;
  report.ProcessId = process.ProcessId;
  report.Where = where;
  // A throwing log reader must not stop the report, so its failure becomes a note in place of the
  // lines.
  if (state.Settings.LastLogLines) {
    try {
      report.LastLogLines = state.Settings.LastLogLines();
    } catch (...) {
      report.LastLogLines = "(the log could not be read)";
    }
  }
  return report;
}

std::string ExceptionReport(const TCrashReporterState& state, const TCurrentException& exception,
                            const std::string& where, int skipFrames) {
  TCrashReport report = BaseReport(state, where);
  report.ExceptionType = exception.Type;
  report.ExceptionText = exception.Text;
  // The +1 drops ExceptionReport's own frame, so skipFrames counts from its caller.
  report.StackTrace = CurrentStackTrace(skipFrames + 1);
  return FormatCrashReport(report);
}

void WriteReport(TCrashReporterState& state, const std::string& report) {
  // Waits for the lock so two threads never append or trim the file at once; a write failure is
  // printed, never thrown.
  std::lock_guard<std::mutex> lock(state.FileLock);
  try {
    AppendBugReport(state.ReportFile, report);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: cannot write the bug report: %s\n", state.Settings.ProgramName.c_str(), e.what());
  }
}

bool WriteReportIfFree(TCrashReporterState& state, const std::string& report) noexcept {
  // Tries rather than waits, because the holder may be the failing thread itself and waiting would
  // hang the dying process.
  std::unique_lock<std::mutex> lock(state.FileLock, std::try_to_lock);
  if (!lock.owns_lock()) return false;
  try {
    AppendBugReport(state.ReportFile, report);
    return true;
  } catch (...) {
    return false;
  }
}

std::string WriteCurrentExceptionReport(TCrashReporterState* state, const TCurrentException& exception,
                                        const std::string& where) {
  if (!state) {
    std::fprintf(stderr, "Unhandled %s: %s (%s)\n", exception.Type.c_str(), exception.Text.c_str(), where.c_str());
    return {};
  }
  // Leaves out this function and ReportCurrentException.
  const std::string report = ExceptionReport(*state, exception, where, 2);
  WriteReport(*state, report);
  std::fprintf(stderr, "%s: an error occurred (%s: %s); report appended to %s\n", state->Settings.ProgramName.c_str(),
               exception.Type.c_str(), exception.Text.c_str(), state->ReportFile.c_str());
  return report;
}

std::string ReportMailtoUrl(const TCrashReporterState& state, const std::string& report) {
  const std::string subject = state.Settings.ProgramName + " " + state.Settings.ProgramVersion + " bug report";
  const std::string note = "\n\n[The report was shortened. The whole report is in " + state.ReportFile + "]";
  return MailtoUrl(state.Settings.SupportAddress, subject, report, CON_MaxMailtoLength, note);
}

void ReportException(std::exception_ptr error, const std::string& where) {
  if (!error) return;
  try {
    // Rethrowing makes error the current exception, so ReportCurrentException, called inside the
    // catch, sees it.
    std::rethrow_exception(error);
  } catch (...) {
    ReportCurrentException(where);
  }
}

}  // namespace lumaren::platform
