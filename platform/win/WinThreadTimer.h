#pragma once
// The thread timer over the main thread's message loop. Include only where
// the real timers are made (the program's start-up, the platform tests).

#include <exception>
#include <functional>
#include <memory>

#include "platform/ThreadTimer.h"

namespace lumaren::platform {

// Receives an exception that escaped a tick handler; the timer goes on as
// if the handler had returned. Without one the exception is dropped: it must
// not unwind through the system's window procedure.
using TWinTimerExceptionHandler = std::function<void(std::exception_ptr)>;

std::unique_ptr<TThreadTimer> CreateWinThreadTimer(TWinTimerExceptionHandler onException = {});
TThreadTimerFactory WinThreadTimerFactory(TWinTimerExceptionHandler onException = {});

}  // namespace lumaren::platform
