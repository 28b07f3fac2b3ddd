// How the real node starts and ends when its surroundings are hostile: an
// inherited umask of 000, a stderr nobody reads, signals that follow each
// other during the close, an X server that goes away, no runtime folder and
// a stranger listening where the single-instance socket goes. Whatever the
// way, nothing is lost: the preferences are saved and the log is archived.

#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>

#include <gtest/gtest.h>
#include <pugixml.hpp>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "support/node/TCopyNotKept.h"
#include "support/node/TLogFiles.h"
#include "support/node/TNodeFixture.h"

namespace lumaren::test {
namespace {

namespace fs = std::filesystem;

using LifeCycleTest = NodeTest;

fs::perms Permissions(const fs::path& path) {
  return fs::symlink_status(path).permissions() & fs::perms::all;
}

// The one archive the run left, read: its log's entries.
std::vector<TLogEntry> ArchivedRun(const TNodeProcess& node) {
  const auto archives = node.LogFiles(".zip");
  if (archives.size() != 1) return {};
  const auto entries = ReadZipEntries(archives.front());
  if (entries.size() != 1) return {};
  return ParseLog(entries.front().second);
}

bool EndsWithEndEntry(const std::vector<TLogEntry>& log) {
  return !log.empty() && log.back().Title == "Session" && log.back().Text.rfind("End: ", 0) == 0;
}

// Started with umask 000, the node still makes its folders and files for
// its user alone: nobody else may append to its log, read its archives or
// plant archives to be pruned.
TEST_F(LifeCycleTest, FoldersAndFilesAreTheUsersAloneWhateverTheUmask) {
  Node.Umask = 0;
  ASSERT_NO_FATAL_FAILURE(StartAnnouncingNode(Preferences()));
  ASSERT_TRUE(Controller.SendToNode(MessageXml(CON_Acknowledge)));
  ASSERT_TRUE(WaitForSession("Acknowledge message received from Undefined"));
  ASSERT_EQ(ShutDown(), 0);

  const fs::path state = Node.Root() / "state";
  for (const fs::path& folder : {state / "Tivora", state / "Tivora" / "Lumaren", Node.LogDir()}) {
    SCOPED_TRACE(folder);
    EXPECT_EQ(Permissions(folder), fs::perms::owner_all);
  }
  const auto archives = Node.LogFiles(".zip");
  ASSERT_EQ(archives.size(), 1u);
  for (const fs::path& file : {Node.PreferencesFile(), Node.LastMessageFile(), archives.front()}) {
    SCOPED_TRACE(file);
    EXPECT_EQ(Permissions(file), fs::perms::owner_read | fs::perms::owner_write);
  }
}

// A stderr nobody reads: the node's own message about its log folder must
// not end it unsaved.
TEST_F(LifeCycleTest, ClosedStderrEndsNothing) {
  fs::create_directories(Node.LogDir().parent_path());
  std::ofstream(Node.LogDir()) << "a file where the log folder goes";  // said on stderr at start
  Node.BrokenStderr = true;
  ASSERT_NO_FATAL_FAILURE(StartAnnouncingNode(Preferences()));
  ASSERT_TRUE(Controller.SendToNode(MessageXml(CON_ParamsSet, R"(<Node Name="Renamed"/>)")));
  ASSERT_TRUE(ProcessEventsUntil([&] { return SavedNodeName(Node.PreferencesFile()) == "Renamed"; }, 3s));
  EXPECT_EQ(ShutDown(), 0);
}

// Signals that follow the first during the close: at the end of a session
// SIGTERM comes a moment after SIGHUP, and a second Ctrl+C may come while
// the log is being archived. Within the grace they change nothing.
struct TSignalPair {
  const char* Name;
  int First;
  int Second;
  bool DuringArchiving;  // else 1 ms after the first
};

void PrintTo(const TSignalPair& pair, std::ostream* out) { *out << pair.Name; }

class SignalsDuringTheCloseTest : public NodeTest, public ::testing::WithParamInterface<TSignalPair> {};

TEST_P(SignalsDuringTheCloseTest, TheCloseFinishesSavedAndArchived) {
  ASSERT_NO_FATAL_FAILURE(StartAnnouncingNode(Preferences()));
  const pid_t pid = static_cast<pid_t>(Node.Pid());
  ASSERT_TRUE(Controller.SendToNode(MessageXml(CON_ParamsSet, R"(<Node Name="Renamed"/>)")));
  ASSERT_TRUE(WaitForSession("Params Set message received from Undefined"));
  const auto open = OpenLog(pid, Node.LogDir());
  ASSERT_TRUE(open.has_value());
  if (GetParam().DuringArchiving) std::ofstream(*open, std::ios::binary | std::ios::app) << SlowToPackText(24u << 20);

  ASSERT_EQ(::kill(pid, GetParam().First), 0);
  if (GetParam().DuringArchiving) {
    // The zip writer's temporary shows that archiving is under way.
    const std::regex temporary(R"(.*\.zip\.\w{6})");
    bool archiving = false;
    const auto deadline = std::chrono::steady_clock::now() + 4s;
    while (!archiving && Node.Running() && std::chrono::steady_clock::now() < deadline) {
      std::error_code ec;
      for (fs::directory_iterator it(Node.LogDir(), ec), end; !ec && it != end; it.increment(ec))
        archiving = archiving || std::regex_match(it->path().filename().string(), temporary);
    }
    ASSERT_TRUE(archiving) << "archiving ended before it could be caught";
  } else {
    std::this_thread::sleep_for(1ms);
  }
  ASSERT_EQ(::kill(pid, GetParam().Second), 0);

  ASSERT_EQ(Node.WaitForExit(60s), 0) << Node.Output();
  EXPECT_EQ(SavedNodeName(Node.PreferencesFile()), "Renamed");
  EXPECT_TRUE(Node.LogFiles(".log").empty());
  EXPECT_TRUE(EndsWithEndEntry(ArchivedRun(Node)));
}

INSTANTIATE_TEST_SUITE_P(
    Signals, SignalsDuringTheCloseTest,
    ::testing::Values(TSignalPair{"SIGHUP_then_SIGTERM", SIGHUP, SIGTERM, false},
                      TSignalPair{"SIGINT_twice", SIGINT, SIGINT, false},
                      TSignalPair{"SIGTERM_while_archiving", SIGTERM, SIGTERM, true}),
    [](const ::testing::TestParamInfo<TSignalPair>& info) { return std::string(info.param.Name); });

// An X server of the test's own, on a display number it picks itself.
class TXServer {
 public:
  TXServer() {
    FProcess.setProcessChannelMode(QProcess::SeparateChannels);
    FProcess.start(QStringLiteral("Xvfb"), {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "800x600x24"});
    if (!FProcess.waitForStarted(5000)) return;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (FDisplay.empty() && std::chrono::steady_clock::now() < deadline) {
      FProcess.waitForReadyRead(200);
      const std::string out = FProcess.readAllStandardOutput().trimmed().toStdString();
      if (!out.empty()) FDisplay = ":" + out;
    }
  }
  ~TXServer() {
    if (FProcess.state() != QProcess::NotRunning) {
      FProcess.kill();
      FProcess.waitForFinished(5000);
    }
  }
  TXServer(const TXServer&) = delete;
  TXServer& operator=(const TXServer&) = delete;

  const std::string& Display() const { return FDisplay; }
  void Kill() {
    FProcess.kill();
    FProcess.waitForFinished(5000);
  }

 private:
  QProcess FProcess;
  std::string FDisplay;
};

// The X server ends before the node hears of any signal (a kiosk's session
// torn down): the toolkit ends the process, and the close still runs.
TEST_F(LifeCycleTest, LostDisplayConnectionStillSavesAndArchives) {
  TXServer x;
  if (x.Display().empty()) GTEST_SKIP() << "no Xvfb to start";
  Node.SetEnvironment("QT_QPA_PLATFORM", "xcb");
  Node.SetEnvironment("DISPLAY", x.Display());
  ASSERT_NO_FATAL_FAILURE(StartAnnouncingNode(Preferences()));
  ASSERT_TRUE(Controller.SendToNode(MessageXml(CON_ParamsSet, R"(<Node Name="Renamed"/>)")));
  ASSERT_TRUE(WaitForSession("Params Set message received from Undefined"));

  x.Kill();
  ASSERT_TRUE(Node.WaitForExit(20s).has_value()) << "the node outlived its display";
  EXPECT_EQ(SavedNodeName(Node.PreferencesFile()), "Renamed");
  EXPECT_TRUE(Node.LogFiles(".log").empty()) << Node.Output();
  const auto log = ArchivedRun(Node);
  EXPECT_TRUE(EndsWithEndEntry(log)) << Node.Output();
  EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const TLogEntry& e) {
    return e.Title == "Error" && e.Text.find("connection to the display was lost") != std::string::npos;
  }));
}

// Without XDG_RUNTIME_DIR the single-instance socket goes to a folder of the
// user's own, never a shared /tmp path, and a second start still hands over.
TEST_F(LifeCycleTest, WithoutARuntimeFolderTheGuardLivesInTheStateFolder) {
  Node.UnsetEnvironment("XDG_RUNTIME_DIR");
  ASSERT_NO_FATAL_FAILURE(StartAnnouncingNode(Preferences()));
  const fs::path socket =
      Node.Root() / "state" / "Tivora" / "Lumaren" / ("Tivora-Lumaren-" + std::to_string(::getuid()) + ".socket");
  EXPECT_TRUE(ProcessEventsUntil([&] { return fs::is_socket(socket); }, 3s)) << socket;

  const auto second = Node.InSameFolders();
  second->UnsetEnvironment("XDG_RUNTIME_DIR");
  second->Start();
  EXPECT_EQ(second->WaitForExit(CON_ExitTimeout), 0);
  EXPECT_TRUE(Node.Running());
  EXPECT_EQ(ShutDown(), 0);
}

// Another program listens where the node's guard would, and never answers:
// the start says so and runs as the first instance.
TEST_F(LifeCycleTest, AStrangerAtTheSocketIsReportedAndTheNodeStartsAnyway) {
  const fs::path socket = Node.Root() / "runtime" / ("Tivora-Lumaren-" + std::to_string(::getuid()) + ".socket");
  QLocalServer stranger;
  ASSERT_TRUE(stranger.listen(QString::fromStdString(socket.string())));
  ASSERT_NO_FATAL_FAILURE(StartAnnouncingNode(Preferences()));
  EXPECT_NE(Node.Output().find("is not this program; starting as the first instance"), std::string::npos)
      << Node.Output();
  EXPECT_EQ(ShutDown(), 0);
}

// The running instance is busy (stopped here) and does not answer: the
// second start says so and ends, as the instance is this program.
TEST_F(LifeCycleTest, ABusyInstanceIsReportedAndTheSecondStartEnds) {
  ASSERT_NO_FATAL_FAILURE(StartAnnouncingNode(Preferences()));
  const pid_t pid = static_cast<pid_t>(Node.Pid());
  ASSERT_EQ(::kill(pid, SIGSTOP), 0);
  const auto second = Node.InSameFolders();
  second->Start();
  const auto exitCode = second->WaitForExit(10s);
  ASSERT_EQ(::kill(pid, SIGCONT), 0);
  EXPECT_EQ(exitCode, 0);
  EXPECT_NE(second->Output().find("did not take the command line; this start ends"), std::string::npos)
      << second->Output();
  const std::size_t seen = Controller.Announcements().size();
  EXPECT_TRUE(Controller.WaitForAnnouncements(seen + 1, 3s)) << "the first stopped announcing";
  EXPECT_EQ(ShutDown(), 0);
}

}  // namespace
}  // namespace lumaren::test
