#pragma once
// The program's modules in their start order, the same on every system:
// the device node, the preferences, the file helpers, the log, the crash
// reporter, the network adapters and keep-awake. Each program passes what
// its system makes: the UDP servers, the timers and the adapter list.

#include <functional>
#include <memory>

#include "display/ModuleSequence.h"
#include "platform/AdapterSource.h"
#include "platform/ExecutionState.h"
#include "platform/FormWindow.h"
#include "platform/ThreadTimer.h"
#include "platform/UDPServer.h"

namespace lumaren {

struct TPlatformFactories {
  platform::TUDPServerFactory UDPServerFactory;
  platform::TThreadTimerFactory ThreadTimerFactory;
  platform::TAdapterSource AdapterSource;
};

class TLumarenModules {
 public:
  // Starts the modules; when one fails, those already started are ended
  // before the exception leaves. mainFormSlot: where the main window will
  // be, for the placement state. closeProgram: the crash reporter's "Close"
  // choice, the main window's "Exit Program" once it exists.
  TLumarenModules(const TPlatformFactories& factories, platform::TFormWindow* const* mainFormSlot,
                  std::function<void()> closeProgram);

  TLumarenModules(const TLumarenModules&) = delete;
  TLumarenModules& operator=(const TLumarenModules&) = delete;

  // The keep-awake switch's holds, for the log.
  const platform::TExecutionState& ExecutionState() const { return *FExecutionState; }

  // Ends the modules now, newest first; the destructor then has nothing left.
  void EndAll() { FModules.EndAll(); }

 private:
  // Outlives the modules: keep-awake's end switches it off.
  std::unique_ptr<platform::TExecutionState> FExecutionState;
  TModuleSequence FModules;
};

}  // namespace lumaren
