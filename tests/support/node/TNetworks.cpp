#include "support/node/TNetworks.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "support/qt/TEventWait.h"

namespace lumaren::test {

namespace {

using namespace std::chrono_literals;

std::string NamespaceOf(const std::string& task) {
  std::error_code error;
  const auto link = std::filesystem::read_symlink("/proc/" + task + "/ns/net", error);
  return error ? std::string() : link.string();
}

}  // namespace

TNetns::TNetns() {
  // unshare makes the namespace and becomes the sleeper, keeping its pid.
  FHolder.start("unshare", {"-n", "sleep", "300"});
  if (!FHolder.waitForStarted(10000)) return;
  const std::string pid = std::to_string(FHolder.processId());
  const std::string own = NamespaceOf("self");
  // Ready once the sleeper runs in a namespace other than ours.
  const bool moved = ProcessEventsUntil(
      [&] {
        const std::string theirs = NamespaceOf(pid);
        return !theirs.empty() && theirs != own;
      },
      10s);
  FReady = moved && Run("ip link set lo up");
}

TNetns::~TNetns() {
  if (FHolder.state() != QProcess::NotRunning) {
    FHolder.kill();
    FHolder.waitForFinished(5000);
  }
}

bool TNetns::Run(const std::string& command) const {
  const std::string line = "nsenter -t " + std::to_string(FHolder.processId()) + " -n sh -c '" + command + "'";
  return std::system(line.c_str()) == 0;
}

bool Link(const TNetns& a, const std::string& aName, const std::string& aAddress, const TNetns& b,
          const std::string& bName, const std::string& bAddress) {
  // Made in a, its peer moved to b at once, so no name is ever seen in the
  // test namespace itself.
  return a.Run("ip link add " + aName + " type veth peer name " + bName + " netns " + std::to_string(b.Pid())) &&
         a.Run("ip addr add " + aAddress + " dev " + aName + " && ip link set " + aName + " up") &&
         b.Run("ip addr add " + bAddress + " dev " + bName + " && ip link set " + bName + " up");
}

TInNetns::TInNetns(const TNetns& netns) {
  FOwn = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
  const std::string path = "/proc/" + std::to_string(netns.Pid()) + "/ns/net";
  const int target = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (FOwn >= 0 && target >= 0) FEntered = ::setns(target, CLONE_NEWNET) == 0;
  if (target >= 0) ::close(target);
}

TInNetns::~TInNetns() {
  if (FEntered) {
    // Failing to return would leave the rest of the test in the wrong
    // network; nothing sensible can go on then.
    if (::setns(FOwn, CLONE_NEWNET) != 0) std::abort();
  }
  if (FOwn >= 0) ::close(FOwn);
}

}  // namespace lumaren::test
