// The thread timer's rules (platform/ThreadTimer.h) on the message loop.
// Only relations are asserted: ticks and waits, never exact durations.

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "platform/win/WinThreadTimer.h"
#include "win/TMessagePump.h"

namespace lumaren {
namespace {

using namespace std::chrono_literals;

TEST(WinThreadTimer, NewTimerIsDisabledWithoutInterval) {
  const auto timer = platform::CreateWinThreadTimer();
  EXPECT_FALSE(timer->Enabled());
  EXPECT_EQ(timer->Interval(), 0);
  EXPECT_THROW(timer->SetInterval(-1), std::range_error);
  EXPECT_EQ(timer->Interval(), 0);
}

TEST(WinThreadTimer, TicksOnTheMainThreadUntilDisabled) {
  const auto timer = platform::CreateWinThreadTimer();
  const std::thread::id mainThread = std::this_thread::get_id();
  int ticks = 0;
  bool otherThread = false;
  timer->SetOnTimer([&] {
    ++ticks;
    otherThread = otherThread || std::this_thread::get_id() != mainThread;
  });
  timer->SetInterval(20);
  timer->SetEnabled(true);
  ASSERT_TRUE(test::PumpUntil([&] { return ticks >= 3; }, 5s));
  EXPECT_FALSE(otherThread);
  timer->SetEnabled(false);
  const int stoppedAt = ticks;
  test::PumpFor(100ms);
  EXPECT_EQ(ticks, stoppedAt);
}

TEST(WinThreadTimer, ZeroIntervalNeverTicks) {
  const auto timer = platform::CreateWinThreadTimer();
  int ticks = 0;
  timer->SetOnTimer([&] { ++ticks; });
  timer->SetEnabled(true);
  test::PumpFor(100ms);
  EXPECT_EQ(ticks, 0);
}

// Each row: what the handler does at its first tick; the timer must survive
// it (or go cleanly) and then tick as that change says.
TEST(WinThreadTimer, HandlerMayChangeOrDestroyTheTimer) {
  struct Case {
    const char* what;
    bool destroys;
    bool ticksAgain;
  };
  const Case cases[] = {
      {"disables it", false, false},
      {"destroys it", true, false},
      {"throws", false, true},
      {"changes the interval", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int ticks = 0;
    int exceptions = 0;
    auto timer = platform::CreateWinThreadTimer([&](std::exception_ptr) { ++exceptions; });
    const std::string what = c.what;
    timer->SetOnTimer([&] {
      ++ticks;
      if (ticks > 1) return;
      if (what == "disables it") timer->SetEnabled(false);
      if (what == "destroys it") timer.reset();
      if (what == "throws") throw std::runtime_error("tick failed");
      if (what == "changes the interval") timer->SetInterval(15);
    });
    timer->SetInterval(10);
    timer->SetEnabled(true);
    ASSERT_TRUE(test::PumpUntil([&] { return ticks >= 1; }, 5s));
    test::PumpUntil([&] { return ticks >= 2; }, 300ms);
    EXPECT_EQ(ticks >= 2, c.ticksAgain) << ticks;
    EXPECT_EQ(timer == nullptr, c.destroys);
    EXPECT_EQ(exceptions, what == "throws" ? 1 : 0);
  }
}

// A handler that overruns its period gets one tick at once, not a burst
// making up the missed ones.
TEST(WinThreadTimer, OverrunGivesOneTickAtOnceAndNoCatchingUp) {
  const auto timer = platform::CreateWinThreadTimer();
  std::vector<std::chrono::steady_clock::time_point> starts;
  timer->SetOnTimer([&] {
    starts.push_back(std::chrono::steady_clock::now());
    if (starts.size() == 1) std::this_thread::sleep_for(250ms);
  });
  timer->SetInterval(50);
  timer->SetEnabled(true);
  ASSERT_TRUE(test::PumpUntil([&] { return starts.size() >= 3; }, 5s));
  // The second tick follows the overrun well before a whole period; the
  // third waits a period again instead of coming at once too.
  EXPECT_LT(starts[1] - starts[0], 250ms + 40ms);
  EXPECT_GE(starts[2] - starts[1], 30ms);
}

}  // namespace
}  // namespace lumaren
