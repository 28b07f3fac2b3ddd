// The display program's two options and their texts.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/uCommandLine.h"

namespace lumaren {
namespace {

TEST(CommandLine, OnlyAFirstArgumentOfAnOptionIsOne) {
  struct Case {
    std::vector<std::string> args;
    TCommandLineAction expected;
    const char* why;
  };
  // Only the first argument is looked at. It must equal "--version" or "--help" exactly, with case
  // counting and no prefixes or short forms. Anything else, including an empty argument, runs the
  // program.
  const Case cases[] = {
      {{}, TCommandLineAction::clRun, "no arguments"},
      {{"--version"}, TCommandLineAction::clVersion, "version"},
      {{"--help"}, TCommandLineAction::clHelp, "help"},
      {{"-h"}, TCommandLineAction::clRun, "no short help"},
      {{"--version", "--help"}, TCommandLineAction::clVersion, "the first decides"},
      {{"show", "--help"}, TCommandLineAction::clRun, "an option later on is the running instance's"},
      {{"--Version"}, TCommandLineAction::clRun, "case counts"},
      {{"--versions"}, TCommandLineAction::clRun, "no prefixes"},
      {{"-v"}, TCommandLineAction::clRun, "no short version"},
      {{""}, TCommandLineAction::clRun, "an empty argument"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(ReadCommandLine(c.args), c.expected);
  }
}

TEST(CommandLine, TheTexts) {
  // Name, one space, version, newline.
  EXPECT_EQ(VersionText("Lumaren", "1.0.4.0"), "Lumaren 1.0.4.0\n");
  const std::string usage = UsageText("Lumaren");
  // rfind at position 0 checks that the text starts with the prefix.
  EXPECT_EQ(usage.rfind("Usage: lumaren", 0), 0u) << usage;
  EXPECT_NE(usage.find("--version"), std::string::npos);
  EXPECT_EQ(usage.back(), '\n');
}

}  // namespace
}  // namespace lumaren
