// The keep-awake switch makes one system call per change of state, and the
// module's end always leaves it off.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "services/uSystemCritical.h"

namespace lumaren {
namespace {

// The recorder takes the place of the system call, so each test sees the flags that would have
// been passed; TearDown ends the module after every test.
class SystemCriticalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SystemCriticalModuleStart([this](std::uint32_t flags) { calls.push_back(flags); });
  }
  void TearDown() override { SystemCriticalModuleEnd(); }

  std::vector<std::uint32_t> calls;
};

TEST_F(SystemCriticalTest, StartsOffWithoutASystemCall) {
  EXPECT_FALSE(SystemCritical->IsCritical());
  EXPECT_TRUE(calls.empty());
}

TEST_F(SystemCriticalTest, OneCallPerChangeOfState) {
  SystemCritical->SetIsCritical(true);
  // The second request matches the current state, so it makes no call.
  SystemCritical->SetIsCritical(true);
  EXPECT_EQ(calls, (std::vector<std::uint32_t>{0x80000003u}));
  SystemCritical->SetIsCritical(false);
  // Off is a second, distinct flag value, and repeating it again makes no call.
  SystemCritical->SetIsCritical(false);
  EXPECT_EQ(calls, (std::vector<std::uint32_t>{0x80000003u, 0x80000000u}));
  SystemCritical->SetIsCritical(true);
  EXPECT_EQ(calls.size(), 3u);
  EXPECT_TRUE(SystemCritical->IsCritical());
}

TEST_F(SystemCriticalTest, ModuleEndWithdrawsAStandingRequestOnce) {
  SystemCritical->SetIsCritical(true);
  SystemCriticalModuleEnd();
  EXPECT_EQ(calls, (std::vector<std::uint32_t>{0x80000003u, 0x80000000u}));
  // Ending the module also clears the global pointer.
  EXPECT_EQ(SystemCritical, nullptr);
}

TEST_F(SystemCriticalTest, ModuleEndAfterCloseMakesNoSecondCall) {
  SystemCritical->SetIsCritical(true);
  SystemCritical->SetIsCritical(false);
  SystemCriticalModuleEnd();
  // The request was already withdrawn, so ending adds nothing to the two calls.
  EXPECT_EQ(calls.size(), 2u);
}

TEST(KeepAwakeLogText, SaysWhatHoldsAndWhatDoesNot) {
  struct Case {
    std::vector<std::string> holds;
    std::vector<std::string> missing;
    std::string expected;
  };
  // Held items are joined by "; ", and missing ones follow ". Not held: "; with nothing held, the
  // text reads "holds nothing" and any missing items follow a colon.
  const Case cases[] = {
      {{"a", "b"}, {}, "Keep-awake holds: a; b"},
      {{"a"}, {"no c"}, "Keep-awake holds: a. Not held: no c"},
      {{}, {"no a", "no b"}, "Keep-awake holds nothing: no a; no b"},
      {{}, {}, "Keep-awake holds nothing"},
  };
  for (const Case& c : cases) EXPECT_EQ(KeepAwakeLogText(c.holds, c.missing), c.expected);
}

}  // namespace
}  // namespace lumaren
