/*
 * Keeps one process-wide keep-awake switch and builds its log line. SystemCriticalModuleStart
 * replaces the global with a switch bound to the given system call. SetIsCritical reaches
 * UpdateCritical only when the value changes. SystemCriticalModuleEnd turns the switch off before
 * destroying it, so a hold still on is released.
 */
#include "services/uSystemCritical.h"

#include <utility>

namespace lumaren {

std::unique_ptr<TSystemCritical> SystemCritical;

TSystemCritical::TSystemCritical(platform::TSetExecutionState setExecutionState)
    : FSetExecutionState(std::move(setExecutionState)) {}

void TSystemCritical::SetIsCritical(bool value) {
  if (value == FIsCritical) return;
  FIsCritical = value;
  UpdateCritical(value);
}

void TSystemCritical::UpdateCritical(bool value) {
  using namespace platform;
  // With an empty setter the switch only records its state.
  if (!FSetExecutionState) return;
  FSetExecutionState(value ? (CON_ES_CONTINUOUS | CON_ES_SYSTEM_REQUIRED | CON_ES_DISPLAY_REQUIRED)
                           : CON_ES_CONTINUOUS);
}

namespace {

std::string Joined(const std::vector<std::string>& parts) {
  std::string text;
  // Parts are joined with "; ", so {"a","b"} gives "a; b".
  for (const std::string& part : parts) text += (text.empty() ? "" : "; ") + part;
  return text;
}

}  // namespace

std::string KeepAwakeLogText(const std::vector<std::string>& holds, const std::vector<std::string>& missing) {
  std::string text = holds.empty() ? "Keep-awake holds nothing" : "Keep-awake holds: " + Joined(holds);
  // Example: no holds and missing {"x"} gives "Keep-awake holds nothing: x"; holds {"a"} and
  // missing {"x"} gives "Keep-awake holds: a. Not held: x".
  if (!missing.empty()) text += holds.empty() ? ": " + Joined(missing) : ". Not held: " + Joined(missing);
  return text;
}

void SystemCriticalModuleStart(platform::TSetExecutionState setExecutionState) {
  SystemCritical = std::make_unique<TSystemCritical>(std::move(setExecutionState));
}

void SystemCriticalModuleEnd() {
  // Calling it without a start, or twice, does nothing.
  if (!SystemCritical) return;
  SystemCritical->SetIsCritical(false);
  SystemCritical.reset();
}

}  // namespace lumaren
