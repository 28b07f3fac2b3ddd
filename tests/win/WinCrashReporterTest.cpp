// Bug reports on Windows: an exception reported from a handler is written
// to bugreport.txt with its type, text and a stack of module+offset
// addresses; an exception escaping the main window's procedure reaches the
// reporter instead of unwinding through the system.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "display/win/main.h"
#include "platform/CrashReport.h"
#include "platform/CrashReporter.h"
#include "platform/Files.h"
#include "support/TNodeModules.h"
#include "support/TTempDir.h"

namespace lumaren {
namespace {

std::string ReadAll(const std::string& fileName) {
  std::ifstream in(platform::Utf8Path(fileName), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class WinCrashReporter : public ::testing::Test {
 protected:
  void SetUp() override {
    // No one answers a dialog here.
    ::_putenv("LUMAREN_CRASH_DIALOG=0");
    platform::TCrashReporterSettings settings;
    settings.ProgramName = "Lumaren";
    settings.ProgramVersion = "1.0.4.0";
    settings.ReportFolder = platform::Utf8String(Folder.Path() / "reports");
    settings.LastLogLines = [] { return std::string("the last log line"); };
    platform::CrashReporterModuleStart(settings);
  }
  void TearDown() override {
    platform::CrashReporterModuleEnd();
    ::_putenv("LUMAREN_CRASH_DIALOG=");
  }

  test::TTempDir Folder;
};

TEST_F(WinCrashReporter, ReportHoldsTheExceptionAndModuleOffsets) {
  try {
    throw std::runtime_error("broken handler");
  } catch (...) {
    platform::ReportCurrentException("timer tick");
  }
  const std::string report = ReadAll(platform::BugReportFileName());
  EXPECT_EQ(report.rfind(platform::CON_BugReportSeparator, 0), 0u);
  EXPECT_NE(report.find("std::runtime_error"), std::string::npos);
  EXPECT_NE(report.find("broken handler"), std::string::npos);
  EXPECT_NE(report.find("timer tick"), std::string::npos);
  EXPECT_NE(report.find("the last log line"), std::string::npos);
  // The frames of this test program, as module and offset.
  EXPECT_NE(report.find("win_platform_tests.exe+0x"), std::string::npos) << report;
}

TEST(WinMainWindow, ExceptionFromAHandlerReachesTheReporterNotTheSystem) {
  test::TNodeModules modules;
  int reported = 0;
  std::string text;
  TfmMainHooks hooks;
  hooks.SessionEnding = [] { throw std::logic_error("session end failed"); };
  hooks.OnException = [&](std::exception_ptr error) {
    ++reported;
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      text = e.what();
    }
  };
  TfmMain window(modules.Clock.Factory(), modules.ConfigHome(), &modules.MainFormSlot, std::move(hooks));
  window.Show();
  ::SendMessageW(window.Handle(), WM_ENDSESSION, TRUE, 0);
  EXPECT_EQ(reported, 1);
  EXPECT_EQ(text, "session end failed");
}

}  // namespace
}  // namespace lumaren
