#include "services/uLogs.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <system_error>

#include "platform/Files.h"
#include "services/uFileHelpers.h"
#include "services/uLogArchive.h"
#include "services/uLogLimits.h"

namespace lumaren {

namespace {

namespace fs = std::filesystem;
using TClock = std::chrono::system_clock;

struct TLogsState {
  std::string LogFilePath;  // ends with "/"
  std::string SessionLogFileName;
  std::string ArchiveFileName;
  platform::TDateTimeSeparators Separators;
  TLogClock Now;
  platform::TFile SessionLogFile;
  // Writing fails (a full disk): said once on stderr until a write succeeds.
  bool WriteFailing = false;
  // The last entry was cut off part way; the next one starts a new line.
  bool LineOpen = false;
  TLogRateLimit RateLimit;
  std::uint64_t MaxFileBytes = CON_MaxLogFileBytes;
  // Bytes in the file.
  std::uint64_t FileBytes = 0;
  // Past MaxFileBytes: entries are only counted, in NotWritten.
  bool Full = false;
  std::uint64_t NotWritten = 0;
};

// Kept free below the size limit for what is always written: the entry
// saying the log is full, the held sums of the last second and the end
// entry.
constexpr std::uint64_t CON_LogClosingReserve = 64 * 1024;

std::unique_ptr<TLogsState> GLogs;

// Broken-down local time plus milliseconds.
struct TLocalTime {
  std::tm Fields{};
  int Milliseconds = 0;
};

TLocalTime ToLocal(TClock::time_point at) {
  const auto sinceEpoch = at.time_since_epoch();
  auto seconds = std::chrono::duration_cast<std::chrono::seconds>(sinceEpoch);
  auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch - seconds).count();
  if (millis < 0) {  // times before 1970 round toward the past, like the seconds
    millis += 1000;
    seconds -= std::chrono::seconds(1);
  }
  TLocalTime local;
  const std::time_t t = static_cast<std::time_t>(seconds.count());
  localtime_r(&t, &local.Fields);
  local.Milliseconds = static_cast<int>(millis);
  return local;
}

std::string TwoDigits(int value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02d", value);
  return buffer;
}

std::string Year(const std::tm& t) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%04d", t.tm_year + 1900);
  return buffer;
}

// "yyyymmdd-hhmmss": the file name of a run.
std::string FileStamp(const std::tm& t) {
  return Year(t) + TwoDigits(t.tm_mon + 1) + TwoDigits(t.tm_mday) + "-" + TwoDigits(t.tm_hour) +
         TwoDigits(t.tm_min) + TwoDigits(t.tm_sec);
}

// "yyyy/mm/dd hh:mm:ss" with the given separators.
std::string DateTimeText(const std::tm& t, const std::string& dateSeparator, const std::string& timeSeparator) {
  return Year(t) + dateSeparator + TwoDigits(t.tm_mon + 1) + dateSeparator + TwoDigits(t.tm_mday) + " " +
         TwoDigits(t.tm_hour) + timeSeparator + TwoDigits(t.tm_min) + timeSeparator + TwoDigits(t.tm_sec);
}

std::string UserDateTimeNow() {
  const TLocalTime now = ToLocal(GLogs->Now());
  return DateTimeText(now.Fields, GLogs->Separators.Date, GLogs->Separators.Time);
}

const char* SeverityText(TLogEventSeverity severity) {
  switch (severity) {
    case TLogEventSeverity::lesError:
      return "Error";
    case TLogEventSeverity::lesWarning:
      return "Warning";
    case TLogEventSeverity::lesInformation:
      break;
  }
  return "Information";
}

// Keeps one entry on one line (see uLogs.h).
std::string EscapeLogText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if ((u < 0x20 && c != '\t') || u == 0x7F) {
      static const char hex[] = "0123456789ABCDEF";
      out += "\\x";
      out += hex[u >> 4];
      out += hex[u & 0x0F];
    } else {
      out += c;
    }
  }
  return out;
}

std::string FormatLine(TLogEventSeverity severity, const char* title, const std::string& text) {
  const TLocalTime at = ToLocal(GLogs->Now());
  char millis[8];
  std::snprintf(millis, sizeof millis, ".%03d", at.Milliseconds);
  return std::string(GLogs->LineOpen ? "\n" : "") + DateTimeText(at.Fields, "/", ":") + millis + " | " +
         SeverityText(severity) + " | " + title + " | " + EscapeLogText(text) + "\n";
}

// One write per entry on a file opened for appending: the entry lands at
// the end of the file as a whole, even when another process shares the
// file, and the cost does not grow with the file. No sync to the disk:
// handing the entry to the system is enough to survive a crash of the
// program. A full disk loses the entry, never the program or the entries
// before it.
void WriteLine(const std::string& line) {
  const platform::TWriteResult result = platform::WriteAll(GLogs->SessionLogFile, line);
  GLogs->FileBytes += result.Written;
  if (result.Error) {
    if (result.Written > 0) GLogs->LineOpen = true;
    if (!GLogs->WriteFailing) {
      GLogs->WriteFailing = true;
      std::fprintf(stderr, "cannot write to the session log %s: %s; entries are lost until it takes them again\n",
                   GLogs->SessionLogFileName.c_str(), result.Error.message().c_str());
    }
    return;
  }
  GLogs->LineOpen = false;
  GLogs->WriteFailing = false;
}

// An entry standing for count calls, within the size limit: past it, the
// calls are only counted.
void WriteCounted(TLogEventSeverity severity, const char* title, const std::string& text, std::uint64_t count) {
  if (GLogs->Full) {
    GLogs->NotWritten += count;
    return;
  }
  const std::string line = FormatLine(severity, title, SummedLogText(text, count));
  const std::uint64_t room =
      GLogs->MaxFileBytes > CON_LogClosingReserve ? GLogs->MaxFileBytes - CON_LogClosingReserve : 0;
  if (GLogs->FileBytes + line.size() > room) {
    GLogs->Full = true;
    GLogs->NotWritten += count;
    WriteLine(FormatLine(TLogEventSeverity::lesError, "Error",
                         "Log full at " + std::to_string(GLogs->FileBytes) +
                             " bytes: later entries are only counted, and the count is given at the end"));
    return;
  }
  WriteLine(line);
}

void WriteHeld(const std::vector<THeldLogEntry>& held) {
  for (const THeldLogEntry& entry : held) {
    if (entry.Error)
      WriteCounted(TLogEventSeverity::lesError, "Error", entry.Text, entry.Count);
    else
      WriteCounted(TLogEventSeverity::lesInformation, "Session", entry.Text, entry.Count);
  }
}

std::int64_t SecondOf(TClock::time_point at) {
  return std::chrono::floor<std::chrono::seconds>(at.time_since_epoch()).count();
}

void WriteEntry(TLogEventSeverity severity, const char* title, const std::string& text) {
  if (!GLogs || !GLogs->SessionLogFile.IsOpen()) return;
  const std::int64_t second = SecondOf(GLogs->Now());
  WriteHeld(GLogs->RateLimit.TakeDue(second));
  if (!GLogs->RateLimit.Admit(second, severity == TLogEventSeverity::lesError, text)) return;
  WriteCounted(severity, title, text, 1);
}

// The header and the end entry are written whatever the limits.
void Session(const std::string& text) {
  if (GLogs->SessionLogFile.IsOpen()) WriteLine(FormatLine(TLogEventSeverity::lesInformation, "Session", text));
}

void WriteHeader(const platform::TMachineFacts& facts, TClock::time_point start) {
  const TLocalTime startLocal = ToLocal(start);
  Session("Start: " + DateTimeText(startLocal.Fields, GLogs->Separators.Date, GLogs->Separators.Time));
  Session(ProductName() + " " + ProductVersion());
  Session("File Location: " + facts.ProgramFilePath);
  Session("OS Name: " + facts.OSName);
  Session("CPU Name: " + facts.CPUName);
  Session("CPU Cores: " + std::to_string(facts.CPUCores));
  Session("RAM Total: " + BytesToStr(facts.RAMTotal));
  Session("RAM Free: " + BytesToStr(facts.RAMFree));
  Session("Computer Name: " + facts.ComputerName);
  Session("User Name: " + facts.UserName);
  int number = 0;
  for (const platform::TMonitorInfo& m : facts.Monitors) {
    ++number;
    Session("Monitor " + std::to_string(number) + " Handle:" + std::to_string(m.Handle) +
                  " W:" + std::to_string(m.Width) + " H:" + std::to_string(m.Height) +
                  " L:" + std::to_string(m.Left) + " T:" + std::to_string(m.Top));
  }
}

// A log of its own for this run: "stamp.log", or "stamp-N.log" when a run
// started in the same second (its log or its archive is there). Made anew,
// so two runs never write to one file, and locked for as long as it is open,
// so a later start does not archive it under the running program.
platform::TFile OpenNewLog(const std::string& folder, const std::string& stamp, std::string& fileName,
                           std::error_code& error) {
  constexpr int maxNumber = 999;
  for (int number = 1; number <= maxNumber; ++number) {
    fileName = folder + OwnLogName(stamp, number, ".log");
    // An archive of this name means a run of this name has been; a folder
    // that cannot be looked into shows up as a log that cannot be opened.
    std::error_code unknown;
    const fs::path archive = platform::Utf8Path(folder + OwnLogName(stamp, number, ".zip"));
    const fs::file_type archiveType = fs::symlink_status(archive, unknown).type();
    if (!unknown && archiveType != fs::file_type::not_found) continue;
    platform::TFile file = platform::OpenFile(platform::Utf8Path(fileName), platform::TOpenMode::AppendNew, error);
    if (error == std::errc::file_exists) continue;
    if (!error) platform::LockFile(file);
    return file;
  }
  error = std::make_error_code(std::errc::file_exists);
  return {};
}

bool IsRegularFile(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(platform::Utf8Path(path), ec);
}

}  // namespace

void LogsModuleStart(const std::string& logFilePath, const platform::TMachineFacts& facts,
                     const platform::TDateTimeSeparators& separators, TLogClock now, const TLogLimits& limits) {
  if (GLogs) throw std::logic_error("LogsModuleStart: the log is already started");
  auto state = std::make_unique<TLogsState>();
  state->LogFilePath = logFilePath;
  if (state->LogFilePath.empty() || state->LogFilePath.back() != '/') state->LogFilePath += '/';
  state->Separators = separators;
  state->Now = now ? std::move(now) : TLogClock([] { return TClock::now(); });
  state->RateLimit = TLogRateLimit(limits.EntriesPerSecond);
  state->MaxFileBytes = limits.MaxFileBytes;

  // A folder that cannot be made shows up as a log that cannot be opened.
  platform::CreateFolders(platform::Utf8Path(state->LogFilePath));
  RemoveArchiveTemporaries(state->LogFilePath);

  // One instant for the name and the "Start: " line, so they always agree.
  const TClock::time_point start = state->Now();
  std::error_code openError;
  state->SessionLogFile = OpenNewLog(state->LogFilePath, FileStamp(ToLocal(start).Fields),
                                     state->SessionLogFileName, openError);
  if (openError) {
    std::fprintf(stderr, "cannot open the session log %s: %s\n", state->SessionLogFileName.c_str(),
                 openError.message().c_str());
  }
  GLogs = std::move(state);
  WriteHeader(facts, start);
}

void LogsModuleEnd() {
  if (!GLogs) return;
  // Archive only a log this run could write and that is still in place.
  bool archived = false;
  if (GLogs->SessionLogFile.IsOpen() && IsRegularFile(GLogs->SessionLogFileName)) {
    WriteHeld(GLogs->RateLimit.TakeAll());
    std::string end = "End: " + UserDateTimeNow();
    if (GLogs->NotWritten > 0)
      end += " (log full: " + std::to_string(GLogs->NotWritten) + " entries counted but not written)";
    Session(end);
    GLogs->ArchiveFileName =
        platform::Utf8String(platform::Utf8Path(GLogs->SessionLogFileName).replace_extension(".zip"));
    archived = ArchiveLogFile(GLogs->SessionLogFileName, GLogs->ArchiveFileName);
  }
  GLogs->SessionLogFile.Close();
  // Only an archive that was read back holding the whole log replaces it: a
  // failed or partial archive must not take the only copy of the run's log.
  if (archived) platform::RemoveFile(platform::Utf8Path(GLogs->SessionLogFileName));
  DeleteOldLogFiles();
  GLogs.reset();
}

void ArchiveEarlierLogs() {
  if (!GLogs) return;
  const std::string ownName = platform::Utf8String(platform::Utf8Path(GLogs->SessionLogFileName).filename());
  for (const platform::TFolderEntry& entry : platform::ListFolder(platform::Utf8Path(GLogs->LogFilePath))) {
    if (!entry.IsRegularFile || entry.IsLink || entry.Name == ownName || !IsOwnLogName(entry.Name, ".log")) continue;
    const std::string log = GLogs->LogFilePath + entry.Name;
    std::error_code error;
    const platform::TFile held = platform::OpenFile(platform::Utf8Path(log), platform::TOpenMode::Read, error);
    if (error || !platform::LockFile(held)) continue;
    const std::string archive = platform::Utf8String(platform::Utf8Path(log).replace_extension(".zip"));
    if (ArchiveLogFile(log, archive)) {
      platform::RemoveFile(platform::Utf8Path(log));
      Session("Log of an earlier run archived: " + entry.Name);
    } else {
      LogNewError("Log of an earlier run not archived: " + entry.Name);
    }
  }
  DeleteOldLogFiles();
}

void LogNewSession(const std::string& text) { WriteEntry(TLogEventSeverity::lesInformation, "Session", text); }

void LogNewError(const std::string& text) { WriteEntry(TLogEventSeverity::lesError, "Error", text); }

void LogFlush() {
  if (!GLogs || !GLogs->SessionLogFile.IsOpen()) return;
  WriteHeld(GLogs->RateLimit.TakeDue(SecondOf(GLogs->Now())));
}

void DeleteOldLogFiles() {
  if (!GLogs) return;
  PruneArchives(GLogs->LogFilePath, CON_MAX_LOG_FILES);
}

std::string SessionLogFileName() { return GLogs ? GLogs->SessionLogFileName : std::string(); }

}  // namespace lumaren
