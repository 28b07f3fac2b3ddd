// The modules end in the reverse order of their start, exactly once each,
// also when a start fails half-way or an end fails.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "display/ModuleSequence.h"

namespace lumaren {
namespace {

class ModuleSequenceTest : public ::testing::Test {
 protected:
  // Starts module name in sequence; its start throws when failStart is set,
  // its end when failEnd is set.
  void StartModule(TModuleSequence& sequence, const std::string& name, bool failStart = false,
                   bool failEnd = false) {
    sequence.Start(
        [this, name, failStart] {
          if (failStart) throw std::runtime_error(name + " failed to start");
          events.push_back("start " + name);
        },
        [this, name, failEnd] {
          events.push_back("end " + name);
          if (failEnd) throw std::runtime_error(name + " failed to end");
        });
  }

  std::vector<std::string> events;
};

TEST_F(ModuleSequenceTest, EndsInReverseOrderWhenDestroyed) {
  {
    TModuleSequence sequence;
    StartModule(sequence, "a");
    StartModule(sequence, "b");
    StartModule(sequence, "c");
    EXPECT_EQ(events, (std::vector<std::string>{"start a", "start b", "start c"}));
  }
  EXPECT_EQ(events, (std::vector<std::string>{"start a", "start b", "start c", "end c", "end b", "end a"}));
}

TEST_F(ModuleSequenceTest, EndAllEndsOnceAndLeavesNothingForTheDestructor) {
  {
    TModuleSequence sequence;
    StartModule(sequence, "a");
    StartModule(sequence, "b");
    sequence.EndAll();
    sequence.EndAll();
  }
  EXPECT_EQ(events, (std::vector<std::string>{"start a", "start b", "end b", "end a"}));
}

TEST_F(ModuleSequenceTest, FailedStartIsNotEndedAndEarlierModulesStillEnd) {
  {
    TModuleSequence sequence;
    StartModule(sequence, "a");
    StartModule(sequence, "b");
    EXPECT_THROW(StartModule(sequence, "c", /*failStart=*/true), std::runtime_error);
  }
  EXPECT_EQ(events, (std::vector<std::string>{"start a", "start b", "end b", "end a"}));
}

// How a program's module list uses it: a start that throws in the owner's
// constructor ends the modules already started through the member's
// destructor.
TEST_F(ModuleSequenceTest, OwnerWhoseConstructorFailsEndsTheStartedModules) {
  struct TOwner {
    TModuleSequence Modules;
    explicit TOwner(const std::function<void(TModuleSequence&)>& startAll) { startAll(Modules); }
  };
  std::optional<TOwner> owner;
  EXPECT_THROW(owner.emplace([this](TModuleSequence& modules) {
    StartModule(modules, "a");
    StartModule(modules, "b", /*failStart=*/true);
  }),
               std::runtime_error);
  EXPECT_EQ(events, (std::vector<std::string>{"start a", "end a"}));
}

TEST_F(ModuleSequenceTest, EndThatThrowsIsNotRunAgain) {
  TModuleSequence sequence;
  StartModule(sequence, "a");
  StartModule(sequence, "b", /*failStart=*/false, /*failEnd=*/true);
  EXPECT_THROW(sequence.EndAll(), std::runtime_error);
  sequence.EndAll();
  EXPECT_EQ(events, (std::vector<std::string>{"start a", "start b", "end b", "end a"}));
}

TEST_F(ModuleSequenceTest, EndThatEndsAllAgainDoesNotRunItselfTwice) {
  TModuleSequence sequence;
  StartModule(sequence, "a");
  sequence.Start([] {}, [this, &sequence] {
    events.push_back("end b");
    sequence.EndAll();
  });
  sequence.EndAll();
  EXPECT_EQ(events, (std::vector<std::string>{"start a", "end b", "end a"}));
}

}  // namespace
}  // namespace lumaren
