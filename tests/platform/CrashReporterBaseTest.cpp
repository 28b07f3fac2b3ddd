// The crash reporter's shared half, the same on every system: the current
// exception, the report's fields, the report file while another thread may
// hold it, and the mail's length rule. Built into the Linux and the
// Windows platform tests.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/CrashReport.h"
#include "platform/CrashReporterBase.h"
#include "platform/Files.h"
#include "support/TTempDir.h"

namespace lumaren::platform {
namespace {

// Reads the whole file as bytes; a file that cannot be opened gives an empty string.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class CrashReporterBase : public ::testing::Test {
 protected:
  static TCrashReporterSettings Settings(const std::filesystem::path& folder) {
    TCrashReporterSettings settings;
    settings.ProgramName = "Lumaren";
    settings.ProgramVersion = "1.2.3.4";
    settings.ReportFolder = Utf8String(folder);
    settings.SupportAddress = "support@tivora.example";
    // A fixed log tail, so a test can find it word for word in the report.
    settings.LastLogLines = [] { return std::string("last line of the log\n"); };
    return settings;
  }

  test::TTempDir Folder;
  // Declared after Folder because its initializer uses Folder's path, and members are built in
  // declaration order.
  TCrashReporterState State{Settings(Folder.Path())};
};

TEST_F(CrashReporterBase, CurrentExceptionGivesTheTypeAndTheTextOfAnyException) {
  try {
    throw std::invalid_argument("bad datagram");
  } catch (...) {
    const TCurrentException current = CurrentException();
    // Only a substring is checked, since the spelling of a standard type name depends on the
    // platform's demangling.
    EXPECT_NE(current.Type.find("invalid_argument"), std::string::npos) << current.Type;
    EXPECT_EQ(current.Text, "bad datagram");
  }
  try {
    // A thrown value that is not a std::exception still gets a type name, but its text is empty.
    throw 42;
  } catch (...) {
    const TCurrentException current = CurrentException();
    EXPECT_EQ(current.Type, "int");
    EXPECT_EQ(current.Text, "");
  }
}

TEST_F(CrashReporterBase, ReportFileIsInTheReportFolder) {
  EXPECT_EQ(Utf8Path(State.ReportFile), Folder.Path() / CON_BugReportFileName);
}

TEST_F(CrashReporterBase, ReportCarriesTheProgramTheProcessAndTheLog) {
  const TCrashReport report = BaseReport(State, "timer tick");
  EXPECT_EQ(report.ProgramName, "Lumaren");
  EXPECT_EQ(report.ProgramVersion, "1.2.3.4");
  EXPECT_EQ(report.Where, "timer tick");
  EXPECT_EQ(report.LastLogLines, "last line of the log\n");
  EXPECT_GT(report.ProcessId, 0);
  EXPECT_EQ(report.Time.size(), std::string("yyyy-mm-dd hh:mm:ss.zzz").size()) << report.Time;
}

TEST_F(CrashReporterBase, LogThatCannotBeReadLeavesANoteInTheReport) {
  // The callback throws; the report gets a fixed note instead of passing the exception on.
  State.Settings.LastLogLines = []() -> std::string { throw std::runtime_error("log gone"); };
  EXPECT_EQ(BaseReport(State, "timer tick").LastLogLines, "(the log could not be read)");
}

TEST_F(CrashReporterBase, CurrentExceptionReportIsWrittenWithItsTypeTextAndPlace) {
  std::string report;
  try {
    throw std::runtime_error("socket closed");
  } catch (...) {
    report = WriteCurrentExceptionReport(&State, CurrentException(), "datagram");
  }
  EXPECT_NE(report.find("socket closed"), std::string::npos);
  EXPECT_NE(report.find("where           : datagram\n"), std::string::npos) << report;
  // The folder starts empty, so the file holds exactly the one report that was returned.
  EXPECT_EQ(ReadFile(Utf8Path(State.ReportFile)), report);
}

TEST_F(CrashReporterBase, WithoutAReporterNothingIsWritten) {
  try {
    throw std::runtime_error("early");
  } catch (...) {
    // With no reporter state the call returns an empty string and writes nothing.
    EXPECT_EQ(WriteCurrentExceptionReport(nullptr, CurrentException(), "start"), "");
  }
  EXPECT_FALSE(std::filesystem::exists(Utf8Path(State.ReportFile)));
}

// At the process's end the file is written only when no other thread
// holds it: waiting could hang the end for good.
TEST_F(CrashReporterBase, LastMomentWriteGivesUpWhileAnotherThreadHoldsTheFile) {
  const std::string report = FormatCrashReport(BaseReport(State, "std::terminate"));
  {
    // This thread holds the file lock while a second thread tries to write.
    std::unique_lock<std::mutex> held(State.FileLock);
    bool written = true;
    // The write returns false instead of waiting; join ensures the result is set before it is
    // checked.
    std::thread([&] { written = WriteReportIfFree(State, report); }).join();
    EXPECT_FALSE(written);
  }
  EXPECT_FALSE(std::filesystem::exists(Utf8Path(State.ReportFile)));
  // Once the lock is released the same write succeeds.
  EXPECT_TRUE(WriteReportIfFree(State, report));
  EXPECT_EQ(ReadFile(Utf8Path(State.ReportFile)), report);
}

TEST_F(CrashReporterBase, LastMomentWriteThatFailsReturnsFalseWithoutThrowing) {
  // A file where the report folder should be.
  std::ofstream(Folder / "blocked").put('x');
  State.ReportFile = Utf8String(Folder / "blocked" / CON_BugReportFileName);
  EXPECT_FALSE(WriteReportIfFree(State, "report\n"));
}

TEST_F(CrashReporterBase, MailKeepsToTheLengthLimitAndNamesTheWholeReport) {
  struct Case {
    std::size_t reportBytes;
    bool shortened;
  };
  // A 100-byte report fits whole; one twice the limit must be cut and end with the note that names
  // the whole report.
  for (const Case& c : {Case{100, false}, Case{CON_MaxMailtoLength * 2, true}}) {
    SCOPED_TRACE(c.reportBytes);
    const std::string url = ReportMailtoUrl(State, std::string(c.reportBytes, 'r'));
    EXPECT_EQ(url.rfind("mailto:support@tivora.example?subject=Lumaren%201.2.3.4%20bug%20report&body=", 0), 0u)
        << url.substr(0, 100);
    EXPECT_LE(url.size(), CON_MaxMailtoLength);
    EXPECT_EQ(url.find("The%20whole%20report%20is%20in") != std::string::npos, c.shortened);
  }
}

}  // namespace
}  // namespace lumaren::platform
