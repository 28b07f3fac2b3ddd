// The single instance over a named mutex and WM_COPYDATA. The later start
// runs on a second thread, so its hand-over waits for this thread's message
// loop as a second process would.

#include <gtest/gtest.h>

#include <thread>

#include "platform/SingleInstance.h"
#include "win/TMessagePump.h"

namespace lumaren {
namespace {

using namespace std::chrono_literals;

// A product name of its own per test, so no test meets another's instance.
std::string ProductName() {
  return std::string("SingleInstanceTest-") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
}

TEST(WinSingleInstance, LaterStartHandsItsCommandLineToTheRunningOne) {
  std::vector<std::vector<std::string>> received;
  const auto first =
      platform::NewSingleInstance("Tivora", ProductName(), {"lumaren.exe"},
                                  [&](const std::vector<std::string>& line) { received.push_back(line); });
  ASSERT_TRUE(first->IsFirstInstance());
  const std::vector<std::string> commandLine = {"C:\\Programme\\lumaren.exe", "", "Grüße €", "表示"};
  bool laterWasFirst = true;
  std::thread later([&] {
    laterWasFirst = platform::NewSingleInstance("Tivora", ProductName(), commandLine)->IsFirstInstance();
  });
  const bool arrived = test::PumpUntil([&] { return !received.empty(); }, 5s);
  later.join();
  ASSERT_TRUE(arrived);
  EXPECT_FALSE(laterWasFirst);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0], commandLine);
}

TEST(WinSingleInstance, OtherProductsAndEndedInstancesDoNotCount) {
  {
    const auto first = platform::NewSingleInstance("Tivora", ProductName(), {"a"});
    EXPECT_TRUE(first->IsFirstInstance());
    EXPECT_TRUE(platform::NewSingleInstance("Other Maker", ProductName(), {"a"})->IsFirstInstance());
  }
  // The first has ended: the next start is first again.
  EXPECT_TRUE(platform::NewSingleInstance("Tivora", ProductName(), {"a"})->IsFirstInstance());
}

TEST(WinSingleInstance, CommandLinesWithoutAHandlerAreAcknowledgedAndDropped) {
  const auto first = platform::NewSingleInstance("Tivora", ProductName(), {"a"});
  ASSERT_TRUE(first->IsFirstInstance());
  bool done = false;
  std::thread later([&] {
    platform::NewSingleInstance("Tivora", ProductName(), {"b"});
    done = true;
  });
  // Acknowledged: the later start ends well before its wait for an answer.
  const bool ended = test::PumpUntil([&] { return done; }, 2s);
  later.join();
  EXPECT_TRUE(ended);
  std::vector<std::string> received;
  first->SetOnCmdLineReceived([&](const std::vector<std::string>& line) { received = line; });
  std::thread again([&] { platform::NewSingleInstance("Tivora", ProductName(), {"c"}); });
  test::PumpUntil([&] { return !received.empty(); }, 5s);
  again.join();
  EXPECT_EQ(received, std::vector<std::string>{"c"});
}

}  // namespace
}  // namespace lumaren
