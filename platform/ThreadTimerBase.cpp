#include "platform/ThreadTimerBase.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace lumaren::platform {

TThreadTimerBase::TThreadTimerBase(std::function<void(std::exception_ptr)> onException)
    : FOnException(std::move(onException)) {}

void TThreadTimerBase::SetInterval(int milliseconds) {
  if (milliseconds < 0) throw std::range_error("timer interval must not be negative");
  if (milliseconds == FInterval) return;
  FInterval = milliseconds;
  if (FEnabled) Restart();
}

void TThreadTimerBase::SetEnabled(bool enabled) {
  if (enabled == FEnabled) return;
  FEnabled = enabled;
  Restart();
}

void TThreadTimerBase::Restart() {
  ++FGeneration;
  if (FEnabled && FInterval > 0) {
    FDue = TClock::now() + std::chrono::milliseconds(FInterval);
    WaitUntilDue();
  } else {
    StopWait();
  }
}

void TThreadTimerBase::WaitUntilDue() {
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(FDue - TClock::now());
  ArmWait(std::max(wait, std::chrono::milliseconds(0)));
}

void TThreadTimerBase::Tick() {
  if (!FEnabled || FInterval == 0) return;
  // The handler may change or destroy this timer; copies keep what the
  // rest of the tick needs, and the generation tells whether it re-armed.
  const auto due = FDue;
  const unsigned generation = FGeneration;
  const std::weak_ptr<char> alive = FAlive;
  const auto handler = FOnTimer;
  const auto onException = FOnException;
  ++FTickDepth;
  if (handler) {
    try {
      handler();
    } catch (...) {
      if (onException) onException(std::current_exception());
    }
  }
  if (alive.expired()) return;
  --FTickDepth;
  if (generation != FGeneration) return;
  ++FGeneration;
  // The run time since the tick was due comes off the next wait; an
  // overrun gives one tick at once and no catching up.
  FDue = std::max(TClock::now(), due + std::chrono::milliseconds(FInterval));
  WaitUntilDue();
}

}  // namespace lumaren::platform
