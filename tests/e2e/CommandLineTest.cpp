// The program's options and its start without a display: each ends at once
// with its text and exit status, and no window.

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

#include <string>

#include "support/TTempDir.h"

namespace lumaren::test {
namespace {

struct TRun {
  int ExitCode = -1;
  bool Crashed = true;
  std::string Out;
  std::string Err;
};

// Runs the program in folders of its own with the environment changed as
// given ("NAME=" with nothing after it removes the variable).
TRun RunLumaren(const QStringList& args, const std::vector<std::pair<QString, QString>>& changes) {
  TTempDir home;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("HOME", QString::fromStdString(home.Path().string()));
  env.insert("XDG_CONFIG_HOME", QString::fromStdString((home.Path() / "config").string()));
  env.insert("XDG_STATE_HOME", QString::fromStdString((home.Path() / "state").string()));
  env.insert("XDG_RUNTIME_DIR", QString::fromStdString(home.Path().string()));
  for (const auto& [name, value] : changes) {
    if (value.isEmpty()) {
      env.remove(name);
    } else {
      env.insert(name, value);
    }
  }
  QProcess process;
  process.setProcessEnvironment(env);
  process.start(QStringLiteral(LUMAREN_EXE), args);
  TRun run;
  if (!process.waitForFinished(10000)) {
    process.kill();
    process.waitForFinished();
    return run;
  }
  run.Crashed = process.exitStatus() == QProcess::CrashExit;
  run.ExitCode = process.exitCode();
  run.Out = process.readAllStandardOutput().toStdString();
  run.Err = process.readAllStandardError().toStdString();
  return run;
}

// No display at all: an option must still work, so it cannot need one.
const std::vector<std::pair<QString, QString>> kNoDisplay = {
    {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", ""}};

TEST(CommandLine, VersionAndHelpPrintAndEndWithoutAWindow) {
  const TRun version = RunLumaren({"--version"}, kNoDisplay);
  EXPECT_FALSE(version.Crashed);
  EXPECT_EQ(version.ExitCode, 0);
  EXPECT_EQ(version.Out, "Lumaren 1.0.4.0\n");
  EXPECT_EQ(version.Err, "");

  const TRun help = RunLumaren({"--help"}, kNoDisplay);
  EXPECT_FALSE(help.Crashed);
  EXPECT_EQ(help.ExitCode, 0);
  EXPECT_EQ(help.Out.rfind("Usage: lumaren", 0), 0u) << help.Out;
  EXPECT_EQ(help.Err, "");
}

TEST(CommandLine, WithoutAUsableDisplayItSaysSoInOneLineAndExitsWithOne) {
  struct Case {
    std::vector<std::pair<QString, QString>> environment;
    const char* expected;
    bool alone;  // nothing else on stderr (Qt names a plugin it cannot load first)
    const char* why;
  };
  const Case cases[] = {
      {kNoDisplay, "lumaren: no display to show the window on (DISPLAY is not set)\n", true, "nothing set"},
      {{{"DISPLAY", ":9"}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", "xcb"}},
       "lumaren: cannot open the display \":9\"\n", true, "no X server there"},
      {{{"QT_QPA_PLATFORM", "no-such-platform"}}, "lumaren: no usable display", false, "a platform Qt cannot load"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const TRun run = RunLumaren({}, c.environment);
    EXPECT_FALSE(run.Crashed);
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Out, "");
    if (c.alone) {
      EXPECT_EQ(run.Err, c.expected);
    }
    // The last line of stderr is the program's own, alone on its line.
    const std::size_t last = run.Err.rfind('\n', run.Err.size() >= 2 ? run.Err.size() - 2 : 0);
    const std::string lastLine = run.Err.substr(last == std::string::npos ? 0 : last + 1);
    EXPECT_EQ(lastLine.rfind(c.expected, 0), 0u) << run.Err;
    EXPECT_EQ(run.Err.find("Reinstalling"), std::string::npos) << run.Err;
  }
}

}  // namespace
}  // namespace lumaren::test
