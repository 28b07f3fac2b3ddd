// The X11 part of keep-awake on its own: the server's screen saver stays
// off while it is held and comes on once released, and a server that goes
// away under the hold is no reason to end the program.

#include <gtest/gtest.h>

#include <chrono>

#include "platform/linux/X11ScreenSaver.h"
#include "support/node/TDeskSession.h"

namespace lumaren::test {
namespace {

using namespace std::chrono_literals;

TEST(X11ScreenSaver, HeldOffUntilReleased) {
  TXServer x;
  const std::string why = x.Start(false);
  if (!why.empty()) GTEST_SKIP() << why;
  platform::TX11ScreenSaver saver(x.Name());
  x.SetScreenSaver(1, 1);
  ASSERT_TRUE(saver.Acquire());
  EXPECT_TRUE(saver.Held());
  EXPECT_TRUE(saver.Problem().empty());
  EXPECT_TRUE(saver.Acquire()) << "a second hold is the same hold";
  x.Settle(2500ms);
  EXPECT_FALSE(x.SaverShowing());
  saver.Release();
  EXPECT_FALSE(saver.Held());
  bool on = false;
  for (int i = 0; i < 40 && !on; ++i) {
    x.Settle(100ms);
    on = x.SaverShowing();
  }
  EXPECT_TRUE(on);
}

TEST(X11ScreenSaver, NoServerNoHold) {
  platform::TX11ScreenSaver saver(":987");
  EXPECT_FALSE(saver.Acquire());
  EXPECT_FALSE(saver.Held());
  EXPECT_EQ(saver.Problem(), "no X display");
  saver.Release();  // nothing to release
}

// The program closes in order after losing its display: the release must
// return, not end the process, and free what it held (the sanitizers'
// leak check would see it otherwise).
TEST(X11ScreenSaver, AServerThatWentAwayIsReleasedQuietly) {
  TXServer x;
  const std::string why = x.Start(false);
  if (!why.empty()) GTEST_SKIP() << why;
  platform::TX11ScreenSaver saver(x.Name());
  ASSERT_TRUE(saver.Acquire());
  x.Stop();
  x.Settle(300ms);
  saver.Release();
  EXPECT_FALSE(saver.Held());
}

}  // namespace
}  // namespace lumaren::test
