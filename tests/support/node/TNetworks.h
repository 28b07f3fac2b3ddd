#pragma once
// Network namespaces of a test's own, made inside the test network
// namespace, so a test can put a node on several networks with controllers
// on each. A namespace lives as long as a holder process that sleeps in it
// (ended by its pid); veth pairs join two of them. Nothing here can reach
// beyond the test namespace: each new namespace starts with loopback only.

#include <QProcess>

#include <memory>
#include <string>

namespace lumaren::test {

class TNetns {
 public:
  TNetns();
  ~TNetns();
  TNetns(const TNetns&) = delete;
  TNetns& operator=(const TNetns&) = delete;

  // The namespace exists and its loopback is up.
  bool Ready() const { return FReady; }
  qint64 Pid() const { return FHolder.processId(); }
  // Runs a shell command inside the namespace; true when it exits with 0.
  bool Run(const std::string& command) const;

 private:
  QProcess FHolder;
  bool FReady = false;
};

// Joins a and b by a veth pair: aName with aAddress ("10.81.1.2/24") in a,
// bName with bAddress in b, both up.
bool Link(const TNetns& a, const std::string& aName, const std::string& aAddress, const TNetns& b,
          const std::string& bName, const std::string& bAddress);

// While it lives, sockets and processes the calling thread makes belong to
// the namespace (they stay there afterwards); the thread's own namespace
// comes back at its end.
class TInNetns {
 public:
  explicit TInNetns(const TNetns& netns);
  ~TInNetns();
  TInNetns(const TInNetns&) = delete;
  TInNetns& operator=(const TInNetns&) = delete;
  bool Entered() const { return FEntered; }

 private:
  int FOwn = -1;
  bool FEntered = false;
};

}  // namespace lumaren::test
