#pragma once
// The main window with every module it uses started on fakes (TNodeModules):
// a fake UDP server, timers on a hand-moved clock, a recorded keep-awake
// switch, a fake adapter list, and the program's folders in a temporary
// place.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "display/main.h"
#include "support/TNodeModules.h"

namespace lumaren::test {

class TMainWindowFixture : public ::testing::Test {
 protected:
  TMainWindowFixture();
  ~TMainWindowFixture() override;

  // Makes the window (the node's creation runs); tests that need to prepare
  // the preferences file first call this themselves.
  void CreateWindow();
  // Shows the window (the node's first showing runs) and lets the resize
  // timer draw.
  void ShowAndSettle();

  std::string PreferencesPath() const { return modules.PreferencesPath(); }

  TNodeModules modules;
  TTempDir& home = modules.Home;
  TManualClock& clock = modules.Clock;
  TFakeUDPServer*& udp = modules.Udp;
  std::vector<std::uint32_t>& executionStates = modules.ExecutionStates;
  std::unique_ptr<TfmMain> window;
};

}  // namespace lumaren::test
