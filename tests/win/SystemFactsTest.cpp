// platform/win/ against the system it runs on: folders, identity, machine
// facts, keep-awake and the user's separators.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <windows.h>
#include <shlobj.h>

#include "platform/ExecutionState.h"
#include "platform/Files.h"
#include "platform/Locale.h"
#include "platform/MachineInfo.h"
#include "platform/Paths.h"
#include "platform/VersionInfo.h"
#include "platform/win/WideText.h"

namespace lumaren {
namespace {

namespace fs = std::filesystem;

// A byte of 0x80 or more can only come from a multi-byte UTF-8 sequence, so one such byte shows
// the text is not ASCII; the cast keeps this true where char is signed.
bool HasNonAscii(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// The test prefix gives the user non-ASCII folder names (scripts/wine-prefix.sh),
// so every conversion between UTF-8 and the system's UTF-16 is exercised.
TEST(WinPaths, FoldersAreTheRoamingApplicationDataAndTheTemporaryFolder) {
  wchar_t appData[MAX_PATH] = {};
  // Asks the system itself for the roaming application data folder, as UTF-16, to compare the
  // wrapper's UTF-8 answer against.
  ASSERT_HRESULT_SUCCEEDED(::SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, appData));
  // Config and state are both expected in the roaming folder; runtime is expected in the temporary
  // folder.
  const struct {
    const char* what;
    std::string folder;
    fs::path expected;
  } cases[] = {
      {"config", platform::ConfigHome(), fs::path(appData)},
      {"state", platform::StateHome(), fs::path(appData)},
      {"runtime", platform::RuntimeDir(), fs::temp_directory_path()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(HasNonAscii(c.folder)) << c.folder;
    // Fails if the UTF-8 path does not convert back to the folder's real name.
    EXPECT_TRUE(fs::is_directory(platform::Utf8Path(c.folder))) << c.folder;
    // The same folder, whatever the separators and a trailing one say.
    EXPECT_EQ((platform::Utf8Path(c.folder) / "x").lexically_normal(), (c.expected / "x").lexically_normal());
  }
}

TEST(WinVersionInfo, ReadsTheIdentityTheBuildStampedIntoTheProgramFile) {
  const platform::TVersionInfo info = platform::ReadVersionInfo();
  // Each field is compared with a macro that the test build must define.
  EXPECT_EQ(info.CompanyName, LUMAREN_TEST_COMPANY_NAME);
  EXPECT_EQ(info.ProductName, LUMAREN_TEST_PRODUCT_NAME);
  EXPECT_EQ(info.FileVersion, LUMAREN_TEST_FILE_VERSION);
  EXPECT_EQ(info.ProductVersion, LUMAREN_TEST_PRODUCT_VERSION);
}

TEST(WinMachineInfo, FactsDescribeThisMachineAndThisProgram) {
  const platform::TMachineFacts facts = platform::ReadMachineFacts();
  const fs::path program = platform::Utf8Path(facts.ProgramFilePath);
  EXPECT_EQ(program.filename(), "win_platform_tests.exe");
  EXPECT_TRUE(fs::is_regular_file(program)) << facts.ProgramFilePath;
  // rfind from position 0 returns 0 only when the name starts with "Windows ".
  EXPECT_EQ(facts.OSName.rfind("Windows ", 0), 0u) << facts.OSName;
  EXPECT_GE(facts.CPUCores, 1);
  EXPECT_LE(facts.CPUCores, 255);
  EXPECT_GT(facts.RAMTotal, 0);
  EXPECT_GT(facts.RAMFree, 0);
  EXPECT_LE(facts.RAMFree, facts.RAMTotal);
  EXPECT_FALSE(facts.ComputerName.empty());
  EXPECT_FALSE(facts.UserName.empty());
  // An empty monitor list passes without any check.
  for (const platform::TMonitorInfo& monitor : facts.Monitors) {
    EXPECT_GT(monitor.Width, 0);
    EXPECT_GT(monitor.Height, 0);
    EXPECT_GE(monitor.Handle, 0);
  }
}

TEST(WinExecutionState, TheStandingRequestIsTheLastOneMade) {
  const auto state = platform::NewSessionExecutionState();
  // Resets this thread's standing request before the test; the call returns zero only on failure.
  const EXECUTION_STATE before = ::SetThreadExecutionState(ES_CONTINUOUS);
  ASSERT_NE(before, 0u) << "the system refused the call";
  const std::uint32_t awake = platform::CON_ES_CONTINUOUS | platform::CON_ES_SYSTEM_REQUIRED |
                              platform::CON_ES_DISPLAY_REQUIRED;
  state->SetExecutionState(awake);
  // The call answers with the request it replaces.
  EXPECT_EQ(::SetThreadExecutionState(awake), awake);
  // Continuous alone drops the awake flags, which the next call's answer then shows.
  state->SetExecutionState(platform::CON_ES_CONTINUOUS);
  EXPECT_EQ(::SetThreadExecutionState(ES_CONTINUOUS), ES_CONTINUOUS);
}

TEST(WinLocale, SeparatorsAreTheUsersOwn) {
  // The older single-value settings hold the same marks.
  wchar_t date[8] = {}, time[8] = {};
  // The buffers hold eight wide characters, terminator included; zero means the call failed.
  ASSERT_GT(::GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDATE, date, 8), 0);
  ASSERT_GT(::GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STIME, time, 8), 0);
  const platform::TDateTimeSeparators separators = platform::UserDateTimeSeparators();
  // Narrow turns the UTF-16 marks into UTF-8 so they compare with the wrapper's strings.
  EXPECT_EQ(separators.Date, platform::Narrow(date));
  EXPECT_EQ(separators.Time, platform::Narrow(time));
}

TEST(WinWideText, RoundTripsEveryPlane) {
  // The cases run from empty through multi-byte Latin and CJK text to a four-byte sequence, which
  // UTF-16 holds as a surrogate pair.
  for (const std::string& text : {std::string(), std::string("plain"), std::string("Grüße-€"),
                                 std::string("表示 \xF0\x9F\x98\x80")}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(platform::Narrow(platform::Widen(text)), text);
  }
  // Checks the code units themselves, which a round trip alone would not.
  EXPECT_EQ(platform::Widen("Grüße-€"), L"Gr\u00FC\u00DFe-\u20AC");
}

}  // namespace
}  // namespace lumaren
