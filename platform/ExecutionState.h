#pragma once
// Asks the operating system to keep the machine and the display awake.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace lumaren::platform {

// Prefixed so as not to meet the macros of the same names that windows.h
// defines for these flags.
inline constexpr std::uint32_t CON_ES_SYSTEM_REQUIRED = 0x00000001;
inline constexpr std::uint32_t CON_ES_DISPLAY_REQUIRED = 0x00000002;
inline constexpr std::uint32_t CON_ES_CONTINUOUS = 0x80000000;

// Replaces the standing request with the given flags: CON_ES_CONTINUOUS with
// CON_ES_SYSTEM_REQUIRED and CON_ES_DISPLAY_REQUIRED asks to stay awake,
// CON_ES_CONTINUOUS alone withdraws the request. Failures are not reported.
using TSetExecutionState = std::function<void(std::uint32_t flags)>;

// The system's keep-awake services. Without any it does nothing.
class TExecutionState {
 public:
  virtual ~TExecutionState() = default;
  virtual void SetExecutionState(std::uint32_t flags) = 0;
  // The keep-awake holds in force now, each in a few words for the log.
  virtual std::vector<std::string> Holds() const { return {}; }
  // Those that could hold but do not now, with why.
  virtual std::vector<std::string> Missing() const { return {}; }
};

std::unique_ptr<TExecutionState> NewSessionExecutionState();

}  // namespace lumaren::platform
