#include "platform/win/WinThreadTimer.h"

#include <chrono>
#include <memory>
#include <utility>

#include "platform/ThreadTimerBase.h"
#include "platform/win/MessageWindow.h"

namespace lumaren::platform {

namespace {

constexpr UINT_PTR CON_TimerId = 1;
// A tick due now comes as a posted message, not as a timer of the system's
// shortest period (about 10 ms); the generation in wParam drops stale ones.
constexpr UINT CON_TickNow = WM_APP + 1;

// The wait is a window timer of a hidden message window, killed at its
// first message, or a posted message when the tick is due at once.
class TWinThreadTimer final : public TThreadTimerBase {
 public:
  explicit TWinThreadTimer(TWinTimerExceptionHandler onException)
      : TThreadTimerBase(std::move(onException)),
        FWindow(std::make_unique<TMessageWindow>(
            [this](UINT message, WPARAM wParam, LPARAM lParam) { return Message(message, wParam, lParam); })) {}

  ~TWinThreadTimer() override { ::KillTimer(FWindow->Handle(), CON_TimerId); }

 private:
  void ArmWait(std::chrono::milliseconds wait) override {
    ::KillTimer(FWindow->Handle(), CON_TimerId);
    if (wait.count() <= 0) {
      ::PostMessageW(FWindow->Handle(), CON_TickNow, Generation(), 0);
    } else {
      ::SetTimer(FWindow->Handle(), CON_TimerId, static_cast<UINT>(wait.count()), nullptr);
    }
  }

  void StopWait() override { ::KillTimer(FWindow->Handle(), CON_TimerId); }

  LRESULT Message(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_TIMER && wParam == CON_TimerId) {
      ::KillTimer(FWindow->Handle(), CON_TimerId);
      Tick();
      return 0;
    }
    if (message == CON_TickNow) {
      if (static_cast<unsigned>(wParam) == Generation()) Tick();
      return 0;
    }
    return ::DefWindowProcW(FWindow->Handle(), message, wParam, lParam);
  }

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
