#pragma once
// Every module the display node uses, started on fakes for one test: a fake
// UDP server, timers on a hand-moved clock, a recorded keep-awake switch, one
// fake adapter, identity, log and preferences in a temporary home. The
// program's configuration and state folders point into that home while it
// lives.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/FormWindow.h"
#include "support/TFakeUDPServer.h"
#include "support/TManualClock.h"
#include "support/TTempDir.h"

namespace lumaren::test {

class TNodeModules {
 public:
  TNodeModules();
  ~TNodeModules();
  TNodeModules(const TNodeModules&) = delete;
  TNodeModules& operator=(const TNodeModules&) = delete;

  // What the program finds as the user's configuration folder.
  std::string ConfigHome() const;
  // Where the node keeps its preferences under ConfigHome.
  std::string PreferencesPath() const;
  // What the program finds as the user's state folder.
  std::string StateHome() const;

  TTempDir Home;
  TManualClock Clock;
  TFakeUDPServer* Udp = nullptr;  // UDPServer, owned by the protocol module
  std::vector<std::uint32_t> ExecutionStates;
  // The preferences' main-window slot: a window puts its placement here.
  platform::TFormWindow* MainFormSlot = nullptr;

 private:
  std::string FOldConfigHome;
  std::string FOldStateHome;
};

}  // namespace lumaren::test
