#pragma once
// The keep-awake switch: while IsCritical is on, the system and the display
// are asked to stay on.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ExecutionState.h"

namespace lumaren {

class TSystemCritical {
 public:
  // No system call is made until the switch changes.
  explicit TSystemCritical(platform::TSetExecutionState setExecutionState);
  virtual ~TSystemCritical() = default;

  bool IsCritical() const { return FIsCritical; }
  // Setting the state the switch is already in makes no system call.
  void SetIsCritical(bool value);

 protected:
  // Passes the state to the operating system.
  virtual void UpdateCritical(bool value);

 private:
  bool FIsCritical = false;
  platform::TSetExecutionState FSetExecutionState;
};

extern std::unique_ptr<TSystemCritical> SystemCritical;

// The log's one line on keep-awake: which holds are in force (from
// TExecutionState::Holds) and which are not, with why.
std::string KeepAwakeLogText(const std::vector<std::string>& holds, const std::vector<std::string>& missing);

void SystemCriticalModuleStart(platform::TSetExecutionState setExecutionState);
// Leaves the switch off (a system call only if it was still on).
void SystemCriticalModuleEnd();

}  // namespace lumaren
