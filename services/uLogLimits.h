#pragma once
// The bounds of the session log. Any host on the LAN may send to the node,
// and every message it handles leaves an entry; without bounds a flood
// fills the disk, and every other program on the machine with it.
//
// Rate: up to CON_LogEntriesPerSecond entries in one second of the log's
// clock are written as they come. Past it, the rest of that second is held
// and summed per text: when the second is over, each text is written once,
// followed by " (N times)" when it stands for N >= 2 entries. Summing the
// entries of one text therefore always gives the number of calls made.
//
// Size: a run's log file stops growing at CON_MaxLogFileBytes; see uLogs.h.

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace lumaren {

// Well above what a controller sends in normal use (a few messages a
// second), low enough that a flood costs at most a few kB of log a second.
inline constexpr int CON_LogEntriesPerSecond = 50;
// 64 MiB: months of normal use, a few minutes of a flood at full rate, and
// still quick to archive at the end of the run.
inline constexpr std::uint64_t CON_MaxLogFileBytes = 64ull * 1024 * 1024;
// Texts held at once. Entries that name changing values (a clamped size)
// are all different; past this many they are written as they come, which
// keeps memory bounded and leaves the disk to the size limit.
inline constexpr std::size_t CON_MaxHeldLogTexts = 256;

// One held text: the entry to write once its second is over.
struct THeldLogEntry {
  bool Error = false;
  std::string Text;
  std::uint64_t Count = 0;
};

// The text of a summed entry: text, then " (N times)" for N >= 2.
std::string SummedLogText(const std::string& text, std::uint64_t count);

// An entry's text split into what was logged and the number of calls it
// stands for: "X (12 times)" gives "X" and 12, any other text itself and 1.
struct TLoggedCount {
  std::string Text;
  std::uint64_t Count = 1;
};
TLoggedCount SplitLoggedCount(const std::string& text);

// Decides, entry by entry, what is written now and what is held.
class TLogRateLimit {
 public:
  explicit TLogRateLimit(int perSecond = CON_LogEntriesPerSecond) : FPerSecond(perSecond) {}

  // The held entries of seconds before `second`, in the order their texts
  // first came; taken out. Call before Admit.
  std::vector<THeldLogEntry> TakeDue(std::int64_t second);
  // Every held entry, whatever its second (the log's end).
  std::vector<THeldLogEntry> TakeAll();
  // True: write the entry now. False: it was counted among the held.
  bool Admit(std::int64_t second, bool error, const std::string& text);

 private:
  int FPerSecond;
  std::int64_t FSecond = 0;
  int FWritten = 0;
  std::vector<THeldLogEntry> FHeld;
  // Key: severity mark and text; value: index into FHeld.
  std::unordered_map<std::string, std::size_t> FIndex;
};

}  // namespace lumaren
