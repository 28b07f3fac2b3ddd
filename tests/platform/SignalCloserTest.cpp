// SIGTERM, SIGINT and SIGHUP close the program through its normal close, on
// the main thread; a further signal ends it at once only once the close had
// its grace. SIGPIPE is ignored.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "platform/linux/SignalCloser.h"

namespace lumaren::platform {
namespace {

template <typename Pred>
bool WaitFor(Pred pred, int ms = 5000) {
  QDeadlineTimer deadline(ms);
  while (!pred() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return pred();
}

TEST(SignalCloser, SignalCallsTheCloseOnTheMainThread) {
  struct Case {
    int signal;
    const char* name;
  };
  const Case cases[] = {{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int closes = 0;
    bool onMainThread = false;
    TSignalCloser closer([&] {
      ++closes;
      onMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
    });
    ::raise(c.signal);  // the test process lives on: the handler took it
    EXPECT_EQ(closes, 0);  // never inside the signal handler
    ASSERT_TRUE(WaitFor([&] { return closes > 0; }));
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(onMainThread);
  }
}

TEST(SignalCloser, PreviousHandlersComeBack) {
  struct sigaction before {};
  sigaction(SIGTERM, nullptr, &before);
  {
    TSignalCloser closer([] {});
    struct sigaction during {};
    sigaction(SIGTERM, nullptr, &during);
    EXPECT_NE(during.sa_handler, before.sa_handler);
    EXPECT_THROW(TSignalCloser([] {}), std::logic_error);
  }
  struct sigaction after {};
  sigaction(SIGTERM, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
}

// A further signal during the close is dropped within the grace period (the
// SIGTERM right after a SIGHUP at a session's end) and ends the process at
// once after it, saying so on stderr; whether or not the first was taken yet
// (a hung main thread never takes it). Run in a child, which never returns
// to its event loop.
struct TFurtherSignalCase {
  const char* Name;
  int First;
  int Second;
  int DelayMs;      // between the two
  bool EndsAtOnce;  // else the child lives on to its own exit
};

const TFurtherSignalCase CON_FurtherSignalCases[] = {
    {"SIGHUP then SIGTERM within the grace", SIGHUP, SIGTERM, 1, false},
    {"SIGTERM twice within the grace", SIGTERM, SIGTERM, 0, false},
    {"SIGINT again after the grace", SIGINT, SIGINT, 600, true},
    {"SIGTERM after the grace", SIGHUP, SIGTERM, 600, true},
};

TEST(SignalCloser, FurtherSignalsWaitForTheGraceThenEndTheProgram) {
  for (const TFurtherSignalCase& c : CON_FurtherSignalCases) {
    SCOPED_TRACE(c.Name);
    TSignalCloser closer([] {}, std::chrono::milliseconds(300));
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::dup2(pipeFds[1], STDERR_FILENO);
      ::raise(c.First);
      ::usleep(static_cast<useconds_t>(c.DelayMs) * 1000);
      ::raise(c.Second);
      _exit(7);  // reached only when the second signal was dropped
    }
    ::close(pipeFds[1]);
    std::string err;
    char buffer[256];
    for (ssize_t got; (got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
      err.append(buffer, static_cast<std::size_t>(got));
    ::close(pipeFds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (c.EndsAtOnce) {
      ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
      EXPECT_EQ(WTERMSIG(status), c.Second);
      EXPECT_NE(err.find("did not finish in time"), std::string::npos) << err;
    } else {
      ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
      EXPECT_EQ(WEXITSTATUS(status), 7);
      EXPECT_EQ(err, "");
    }
  }
}

// A write to a pipe nobody reads fails instead of ending the program.
TEST(SignalCloser, BrokenPipeIsAnErrorNotTheEnd) {
  TSignalCloser closer([] {});
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  ::close(pipeFds[0]);
  errno = 0;
  EXPECT_EQ(::write(pipeFds[1], "x", 1), -1);
  EXPECT_EQ(errno, EPIPE);
  ::close(pipeFds[1]);
}

}  // namespace
}  // namespace lumaren::platform
