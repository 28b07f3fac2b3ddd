#pragma once
// The rules of ThreadTimer.h, kept once for every system: the interval and
// the switch, the period that starts anew, the handler's run time taken off
// the next wait, no catching up after an overrun, and a handler that changes
// or destroys its timer. Each period is one single-shot wait, armed anew
// after every tick; a system only arms and stops that wait, and calls Tick
// when it has passed (qt/QtThreadTimer.cpp, win/WinThreadTimer.cpp).

#include <chrono>
#include <exception>
#include <functional>
#include <memory>

#include "platform/ThreadTimer.h"

namespace lumaren::platform {

class TThreadTimerBase : public TThreadTimer {
 public:
  void SetInterval(int milliseconds) final;
  int Interval() const final { return FInterval; }

  void SetEnabled(bool enabled) final;
  bool Enabled() const final { return FEnabled; }

  void SetOnTimer(std::function<void()> handler) final { FOnTimer = std::move(handler); }

 protected:
  // onException: where an exception escaping the handler goes; the tick
  // goes on either way.
  explicit TThreadTimerBase(std::function<void(std::exception_ptr)> onException);

  // The wait has passed: runs the handler, then arms the next wait.
  void Tick();
  // Changes whenever the wait is armed anew or stopped: a system whose
  // signal of a passed wait can arrive late tells a stale one by it.
  unsigned Generation() const { return FGeneration; }
  // Inside the handler of a tick (the timer may be destroyed from there).
  bool InTick() const { return FTickDepth > 0; }

 private:
  // Waits wait (0 and more), then the system calls Tick; replaces any wait.
  virtual void ArmWait(std::chrono::milliseconds wait) = 0;
  virtual void StopWait() = 0;

  // Starts a full period from now, or stops the timer when it must not tick.
  void Restart();
  void WaitUntilDue();

  using TClock = std::chrono::steady_clock;

  std::function<void(std::exception_ptr)> FOnException;
  std::function<void()> FOnTimer;
  int FInterval = 0;
  bool FEnabled = false;
  TClock::time_point FDue;
  unsigned FGeneration = 0;  // bumped whenever the timer is re-armed or stopped
  int FTickDepth = 0;
  std::shared_ptr<char> FAlive = std::make_shared<char>();  // expires with the timer
};

}  // namespace lumaren::platform
