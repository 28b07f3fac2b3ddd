// Keep-awake on Windows: the thread execution state, which the system keeps
// for the process as long as it runs.

#include "platform/ExecutionState.h"

#include <windows.h>

namespace lumaren::platform {

// The interface's flags are the system's own values.
static_assert(CON_ES_SYSTEM_REQUIRED == ES_SYSTEM_REQUIRED);
static_assert(CON_ES_DISPLAY_REQUIRED == ES_DISPLAY_REQUIRED);
static_assert(CON_ES_CONTINUOUS == ES_CONTINUOUS);

namespace {

class TWinExecutionState final : public TExecutionState {
 public:
  void SetExecutionState(std::uint32_t flags) override {
    ::SetThreadExecutionState(static_cast<EXECUTION_STATE>(flags));
  }
};

}  // namespace

std::unique_ptr<TExecutionState> NewSessionExecutionState() { return std::make_unique<TWinExecutionState>(); }

}  // namespace lumaren::platform
