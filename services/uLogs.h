#pragma once
// The session log: one file per run in the log folder, named by the start
// time ("yyyymmdd-hhmmss.log", "yyyymmdd-hhmmss-N.log" for a later run of the
// same second), a header describing program and machine, then one line per
// entry. At a normal end the log gets an "End: " entry, is packed into an
// archive of the same name (".zip") and removed; the newest
// CON_MAX_LOG_FILES of the program's archives are kept. Plain logs that
// earlier runs left (a crash, a second start) are archived by the next start.
//
// An entry is one line: "yyyy/mm/dd hh:mm:ss.zzz | Severity | Title | text",
// e.g. "2026/12/11 13:45:02.123 | Information | Session | Start: ...".
// The text is UTF-8 as given, except that it must stay on its line: "\" is
// written "\\", CR "\r", LF "\n", and other control characters but TAB
// "\xHH" (two upper-case hex digits), so the text can be restored exactly.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/Locale.h"
#include "platform/MachineInfo.h"
#include "services/uLogLimits.h"

namespace lumaren {

inline constexpr int CON_MAX_LOG_FILES = 25;

enum class TLogEventSeverity { lesError, lesWarning, lesInformation };

using TLogClock = std::function<std::chrono::system_clock::time_point()>;

// The log's bounds (uLogLimits.h); tests make them small.
struct TLogLimits {
  int EntriesPerSecond = CON_LogEntriesPerSecond;
  std::uint64_t MaxFileBytes = CON_MaxLogFileBytes;
};

// Creates the log folder (with its parents, the user's alone), removes the
// archive temporaries a killed run left there, makes this run's log as a
// new file of its own (never one an earlier run wrote to) and writes the
// header: ten lines, then one per monitor. Needs FileHelpersModuleStart
// first (product name and version).
//   logFilePath: the log folder; a missing trailing "/" is added.
//   separators:  the user's date and time separators for "Start: "/"End: ".
//   now:         the clock for file name, entries and the rate limit; empty:
//                the system clock.
//   limits:      the entry rate and the file size (uLogLimits.h).
// A log that cannot be opened is reported on stderr once; entries are then
// dropped, and no archive is made at the end.
void LogsModuleStart(const std::string& logFilePath, const platform::TMachineFacts& facts,
                     const platform::TDateTimeSeparators& separators, TLogClock now = {},
                     const TLogLimits& limits = {});

// Writes the held sums and the "End: " entry (with the count of entries
// the full log did not take, if any), archives the log and deletes it once
// the archive is known to hold it, then prunes the archives. Does nothing
// when not started.
void LogsModuleEnd();

// Entries: on disk (handed to the system) when the call returns. Outside
// LogsModuleStart..LogsModuleEnd they are dropped. An entry the file does
// not take (a full disk) is lost: the first loss is reported on stderr, the
// following ones quietly until a write succeeds again, and an entry cut off
// part way is closed by a line break before the next one.
// Past CON_LogEntriesPerSecond in one second an entry is held and summed
// instead (uLogLimits.h); past the size limit only counted. The header and
// the end entry are always written.
void LogNewSession(const std::string& text);
void LogNewError(const std::string& text);

// Writes the held sums of seconds that are over; the node calls it on its
// heartbeat, so a flood that stops is summed up without waiting for the
// next entry.
void LogFlush();

// Archives the plain logs that earlier runs left in the folder (a crash, a
// kill, a second start turned away), as their own end would have done, each
// with a session entry; a log that a running program holds stays. Then
// prunes the archives. The program runs it once its window is up, so a
// large leftover does not delay the start. Does nothing when not started.
void ArchiveEarlierLogs();

// Keeps the newest CON_MAX_LOG_FILES of the program's own archives; run by
// LogsModuleEnd. Does nothing when not started.
void DeleteOldLogFiles();

// This run's log file; "" outside LogsModuleStart..LogsModuleEnd.
std::string SessionLogFileName();

}  // namespace lumaren
