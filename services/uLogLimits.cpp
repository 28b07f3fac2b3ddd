/*
 * Formats and parses the " (N times)" suffix of summed entries, and keeps the per-second rate
 * limit. Admit passes the first FPerSecond entries of a second and counts the rest per severity
 * and text. TakeDue hands the held sums out once their second has passed, so it must run before
 * Admit, which moves FSecond on.
 */
#include "services/uLogLimits.h"

#include <cctype>

namespace lumaren {

namespace {

constexpr const char* CON_TimesOpen = " (";
constexpr const char* CON_TimesClose = " times)";

}  // namespace

std::string SummedLogText(const std::string& text, std::uint64_t count) {
  // Counts 0 and 1 leave the text bare.
  if (count < 2) return text;
  return text + CON_TimesOpen + std::to_string(count) + CON_TimesClose;
}

TLoggedCount SplitLoggedCount(const std::string& text) {
  const std::string close = CON_TimesClose;
  if (text.size() <= close.size() || text.compare(text.size() - close.size(), close.size(), close) != 0)
    return {text, 1};
  const std::size_t digitsEnd = text.size() - close.size();
  std::size_t digitsStart = digitsEnd;
  while (digitsStart > 0 && std::isdigit(static_cast<unsigned char>(text[digitsStart - 1]))) --digitsStart;
  // At most 19 digits: every such number fits.
  if (digitsStart == digitsEnd || digitsEnd - digitsStart > 19 || digitsStart < 2 ||
      text.compare(digitsStart - 2, 2, CON_TimesOpen) != 0)
    return {text, 1};
  const std::uint64_t count = std::stoull(text.substr(digitsStart, digitsEnd - digitsStart));
  if (count < 2) return {text, 1};
  return {text.substr(0, digitsStart - 2), count};
}

std::vector<THeldLogEntry> TLogRateLimit::TakeDue(std::int64_t second) {
  if (second == FSecond || FHeld.empty()) return {};
  return TakeAll();
}

std::vector<THeldLogEntry> TLogRateLimit::TakeAll() {
  std::vector<THeldLogEntry> due;
  due.swap(FHeld);
  FIndex.clear();
  return due;
}

bool TLogRateLimit::Admit(std::int64_t second, bool error, const std::string& text) {
  if (second != FSecond) {
    FSecond = second;
    FWritten = 0;
  }
  if (FWritten < FPerSecond) {
    ++FWritten;
    return true;
  }
  // The mark keeps an error and a session entry of equal text apart.
  const std::string key = (error ? "E" : "I") + text;
  const auto found = FIndex.find(key);
  if (found != FIndex.end()) {
    ++FHeld[found->second].Count;
    return false;
  }
  // New texts past the cap are written at once rather than dropped.
  if (FHeld.size() >= CON_MaxHeldLogTexts) return true;
  FIndex.emplace(key, FHeld.size());
  FHeld.push_back({error, text, 1});
  return false;
}

}  // namespace lumaren
