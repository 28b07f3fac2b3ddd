// The single-instance guard: one listener per user and product, hand-over of
// a later start's command line, and recovery from a crashed run's socket.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <QWidget>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/SingleInstance.h"
#include "platform/qt/BringToFront.h"
#include "support/TTempDir.h"

namespace lumaren::platform {
namespace {

using TCmdLine = std::vector<std::string>;

// Runs the event loop until pred holds or the deadline passes.
template <typename Pred>
bool WaitFor(Pred pred, int ms = 5000) {
  QDeadlineTimer deadline(ms);
  while (!pred() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  // Checks pred once more after the loop, so a condition that came true during the last
  // processEvents call, even with the deadline already passed, still counts as met.
  return pred();
}

// Each test gets its own temporary folder FDir, so every socket that Start creates stays inside it
// and tests cannot meet one another's listeners.
class SingleInstance : public ::testing::Test {
 protected:
  // The company and product names are fixed. An empty handler is allowed:
  // HandlerSetLaterReceivesLaterStarts sets one after the start.
  std::unique_ptr<TSingleInstance> Start(const TCmdLine& commandLine, TCmdLineReceived handler = {}) {
    return NewSingleInstance("Tivora", "Lumaren", commandLine, std::move(handler), FDir.Path().string());
  }
  // Tests compare this path with what Start leaves on disk and connect to it directly, so it has
  // to use the same folder and names as Start.
  std::string SocketPath() const { return SingleInstanceSocketPath(FDir.Path().string(), "Tivora", "Lumaren"); }

  test::TTempDir FDir;
};

TEST_F(SingleInstance, FirstListensAndLaterStartHandsOverItsCommandLine) {
  std::vector<TCmdLine> received;
  bool onMainThread = false;
  // The handler records its thread, so the test can show that the hand-over reaches it through the
  // event loop that WaitFor turns.
  auto first = Start({"lumaren"}, [&](const TCmdLine& commandLine) {
    onMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
    received.push_back(commandLine);
  });
  ASSERT_TRUE(first->IsFirstInstance());
  EXPECT_TRUE(std::filesystem::exists(SocketPath()));

  // Arguments with spaces, non-ASCII text and an empty one arrive unchanged.
  const TCmdLine secondLine = {"/usr/bin/lumaren", "--x", "two words", "", "Gr\xC3\xBC\xC3\x9F" "e"};
  auto second = Start(secondLine);
  EXPECT_FALSE(second->IsFirstInstance());
  ASSERT_TRUE(WaitFor([&] { return !received.empty(); }));
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0], secondLine);
  EXPECT_TRUE(onMainThread);

  // A third start meets the same first instance; the second one never listened.
  second.reset();
  auto third = Start({"lumaren", "3"});
  EXPECT_FALSE(third->IsFirstInstance());
  // Waits for exactly two, not at least two, so a duplicated hand-over would make WaitFor time out
  // and fail.
  ASSERT_TRUE(WaitFor([&] { return received.size() == 2; }));
  EXPECT_EQ(received[1], (TCmdLine{"lumaren", "3"}));
}

TEST_F(SingleInstance, HandlerSetLaterReceivesLaterStarts) {
  auto first = Start({"lumaren"});
  ASSERT_TRUE(first->IsFirstInstance());
  std::vector<TCmdLine> received;
  first->SetOnCmdLineReceived([&](const TCmdLine& commandLine) { received.push_back(commandLine); });
  auto second = Start({"lumaren", "again"});
  EXPECT_FALSE(second->IsFirstInstance());
  ASSERT_TRUE(WaitFor([&] { return !received.empty(); }));
  EXPECT_EQ(received[0], (TCmdLine{"lumaren", "again"}));
}

TEST_F(SingleInstance, StaleSocketOfACrashedRunDoesNotBlock) {
  // A socket file nobody listens on any more, as a killed run leaves it:
  // bound and listened on, then closed without removing the file.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // sun_path must also hold the terminating null that strcpy writes, so the path has to be
  // strictly shorter than the buffer.
  ASSERT_LT(SocketPath().size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, SocketPath().c_str());
  // bind creates the socket file, and close does not remove it, so the path is left holding a
  // socket that nothing accepts on.
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(fd, 1), 0);
  ::close(fd);
  ASSERT_TRUE(std::filesystem::exists(SocketPath()));
  auto first = Start({"lumaren"});
  EXPECT_TRUE(first->IsFirstInstance());
  // The second start not being first shows that the first start replaced the stale socket with a
  // working listener instead of merely skipping it.
  auto second = Start({"lumaren"});
  EXPECT_FALSE(second->IsFirstInstance());
}

TEST_F(SingleInstance, StrayPlainFileAtTheSocketPathDoesNotBlock) {
  // Unlike a stale socket, a regular file cannot be connected to at all. The first start still
  // becomes first, and the second then finds its listener.
  std::ofstream(SocketPath()) << "not a socket";
  auto first = Start({"lumaren"});
  EXPECT_TRUE(first->IsFirstInstance());
  auto second = Start({"lumaren"});
  EXPECT_FALSE(second->IsFirstInstance());
}

TEST_F(SingleInstance, AfterTheFirstEndsTheNextStartIsFirst) {
  auto first = Start({"lumaren"});
  ASSERT_TRUE(first->IsFirstInstance());
  first.reset();
  // Destroying the first instance removes its socket file, so the next start finds nothing to
  // connect to.
  EXPECT_FALSE(std::filesystem::exists(SocketPath()));
  auto next = Start({"lumaren"});
  EXPECT_TRUE(next->IsFirstInstance());
  auto later = Start({"lumaren"});
  EXPECT_FALSE(later->IsFirstInstance());
}

TEST_F(SingleInstance, ProductsAndFoldersDoNotMeet) {
  auto lumaren = Start({"lumaren"});
  ASSERT_TRUE(lumaren->IsFirstInstance());
  // Only the product name differs, which gives a different socket name in the same folder.
  auto other = NewSingleInstance("Tivora", "Other Product", {"other"}, {}, FDir.Path().string());
  EXPECT_TRUE(other->IsFirstInstance());
  test::TTempDir elsewhere;
  // The same names in a different folder give a separate guard.
  auto otherFolder = NewSingleInstance("Tivora", "Lumaren", {"lumaren"}, {}, elsewhere.Path().string());
  EXPECT_TRUE(otherFolder->IsFirstInstance());
}

// A folder others can write to could hold their socket in place of ours:
// it is not used; the start runs, without the guard, and leaves nothing there.
TEST_F(SingleInstance, FolderOthersCanWriteToIsNotUsed) {
  // perms::all with replace sets mode 0777, so group and others can write to the folder.
  std::filesystem::permissions(FDir.Path(), std::filesystem::perms::all, std::filesystem::perm_options::replace);
  auto first = Start({"lumaren"});
  EXPECT_TRUE(first->IsFirstInstance());
  EXPECT_FALSE(std::filesystem::exists(SocketPath()));
  auto second = Start({"lumaren"});
  EXPECT_TRUE(second->IsFirstInstance()) << "no guard, no hand-over";
}

TEST(SingleInstanceFolder, MadeWhenMissingPrivateAndNeverALink) {
  test::TTempDir dir;
  std::string why;
  // Both missing levels are created. why receives the reason for a refusal and is printed only
  // when the expectation fails.
  EXPECT_TRUE(PrivateSocketFolder((dir / "a" / "b").string(), why)) << why;
  // Masking with perms::all drops the setuid, setgid and sticky bits, so only the 0700 mode itself
  // is compared.
  EXPECT_EQ(std::filesystem::status(dir / "a" / "b").permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);
  std::filesystem::create_directory_symlink(dir / "a" / "b", dir / "link");
  // The link points to the very folder just accepted, so the refusal shows that the link itself is
  // examined, not its target.
  EXPECT_FALSE(PrivateSocketFolder((dir / "link").string(), why));
  std::ofstream(dir / "file") << "x";
  // A regular file at the path is refused, not replaced.
  EXPECT_FALSE(PrivateSocketFolder((dir / "file").string(), why));
}

// The peer of a connection to our own listener is this program.
TEST_F(SingleInstance, PeerOfOurOwnListenerIsThisProgram) {
  auto first = Start({"lumaren"});
  ASSERT_TRUE(first->IsFirstInstance());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Copying at most size - 1 bytes leaves the last byte of the zero-initialised address as the
  // terminator.
  std::strncpy(address.sun_path, SocketPath().c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  std::string who;
  EXPECT_TRUE(PeerIsThisProgram(fd, who)) << who;
  // This process is at both ends of the connection, so the description in who is expected to
  // contain its own process id.
  EXPECT_NE(who.find(std::to_string(::getpid())), std::string::npos) << who;
  ::close(fd);
}

TEST(SingleInstanceSocketPath, NamesAreSafeAndPerUser) {
  const std::string path = SingleInstanceSocketPath("/run/user/1000", "Tivora", "Lumaren Pro/2");
  // Worked example: the space and the slash in "Lumaren Pro/2" each become an underscore, and the
  // id comes from getuid, not from the 1000 in the folder name.
  EXPECT_EQ(path, "/run/user/1000/Tivora-Lumaren_Pro_2-" + std::to_string(getuid()) + ".socket");
}

TEST(BringToFront, RestoresAMinimisedWindowToItsFormerState) {
  struct Case {
    Qt::WindowState before;
    const char* why;
  };
  const Case cases[] = {{Qt::WindowNoState, "a normal window comes back normal"},
                        {Qt::WindowMaximized, "a maximised window comes back maximised"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    QWidget window(nullptr, Qt::FramelessWindowHint);
    window.resize(300, 200);
    window.setWindowState(c.before);
    window.show();
    // The window is minimised on top of the state set before show, and BringToFront must bring
    // that state back, not a plain normal window.
    window.showMinimized();
    ASSERT_TRUE(window.isMinimized());
    BringToFront(&window);
    EXPECT_FALSE(window.isMinimized());
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.isMaximized(), c.before == Qt::WindowMaximized);
  }
}

TEST(BringToFront, LeavesAVisibleWindowsStateAlone) {
  QWidget window(nullptr, Qt::FramelessWindowHint);
  window.resize(300, 200);
  window.showMaximized();
  // The window is already visible and maximised, so BringToFront must leave it maximised.
  BringToFront(&window);
  EXPECT_TRUE(window.isMaximized());
  EXPECT_TRUE(window.isVisible());
  BringToFront(nullptr);  // no window yet: nothing happens
}

}  // namespace
}  // namespace lumaren::platform
