#include "platform/win/WinThreadTimer.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include "platform/win/MessageWindow.h"

namespace lumaren::platform {

namespace {

using TClock = std::chrono::steady_clock;

constexpr UINT_PTR CON_TimerId = 1;
// A tick due now comes as a posted message, not as a timer of the system's
// shortest period (about 10 ms); the generation in wParam drops stale ones.
constexpr UINT CON_TickNow = WM_APP + 1;

// Each period is one single-shot wait, armed anew after every tick, so that
// the run time of a tick comes off the next wait and an overrun gives one
// tick at once instead of a burst.
class TWinThreadTimer final : public TThreadTimer {
 public:
  explicit TWinThreadTimer(TWinTimerExceptionHandler onException)
      : FOnException(std::move(onException)),
        FWindow(std::make_unique<TMessageWindow>(
            [this](UINT message, WPARAM wParam, LPARAM lParam) { return Message(message, wParam, lParam); })) {}

  ~TWinThreadTimer() override { ::KillTimer(FWindow->Handle(), CON_TimerId); }

  void SetInterval(int milliseconds) override {
    if (milliseconds < 0) throw std::range_error("timer interval must not be negative");
    if (milliseconds == FInterval) return;
    FInterval = milliseconds;
    if (FEnabled) Restart();
  }

  int Interval() const override { return FInterval; }

  void SetEnabled(bool enabled) override {
    if (enabled == FEnabled) return;
    FEnabled = enabled;
    Restart();
  }

  bool Enabled() const override { return FEnabled; }

  void SetOnTimer(std::function<void()> handler) override { FOnTimer = std::move(handler); }

 private:
  void Restart() {
    ++FGeneration;
    ::KillTimer(FWindow->Handle(), CON_TimerId);
    if (FEnabled && FInterval > 0) {
      FDue = TClock::now() + std::chrono::milliseconds(FInterval);
      WaitUntilDue();
    }
  }

  void WaitUntilDue() {
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(FDue - TClock::now()).count();
    if (wait <= 0) {
      ::PostMessageW(FWindow->Handle(), CON_TickNow, FGeneration, 0);
    } else {
      ::SetTimer(FWindow->Handle(), CON_TimerId, static_cast<UINT>(wait), nullptr);
    }
  }

  LRESULT Message(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_TIMER && wParam == CON_TimerId) {
      ::KillTimer(FWindow->Handle(), CON_TimerId);
      Tick();
      return 0;
    }
    if (message == CON_TickNow) {
      if (static_cast<unsigned>(wParam) == FGeneration) Tick();
      return 0;
    }
    return ::DefWindowProcW(FWindow->Handle(), message, wParam, lParam);
  }

  void Tick() {
    if (!FEnabled || FInterval == 0) return;
    // The handler may change or destroy this timer; copies keep what the
    // rest of the tick needs, and the generation tells whether it re-armed.
    const auto due = FDue;
    const unsigned generation = FGeneration;
    const std::weak_ptr<char> alive = FAlive;
    const auto handler = FOnTimer;
    const auto onException = FOnException;
    if (handler) {
      try {
        handler();
      } catch (...) {
        if (onException) onException(std::current_exception());
      }
    }
    if (alive.expired() || generation != FGeneration) return;
    ++FGeneration;
    FDue = std::max(TClock::now(), due + std::chrono::milliseconds(FInterval));
    WaitUntilDue();
  }

  TWinTimerExceptionHandler FOnException;
  std::function<void()> FOnTimer;
  int FInterval = 0;
  bool FEnabled = false;
  TClock::time_point FDue;
  unsigned FGeneration = 0;  // bumped whenever the timer is re-armed or stopped
  std::shared_ptr<char> FAlive = std::make_shared<char>();  // expires with the timer
  std::unique_ptr<TMessageWindow> FWindow;
};

}  // namespace

std::unique_ptr<TThreadTimer> CreateWinThreadTimer(TWinTimerExceptionHandler onException) {
  return std::make_unique<TWinThreadTimer>(std::move(onException));
}

TThreadTimerFactory WinThreadTimerFactory(TWinTimerExceptionHandler onException) {
  return [onException] { return CreateWinThreadTimer(onException); };
}

}  // namespace lumaren::platform
