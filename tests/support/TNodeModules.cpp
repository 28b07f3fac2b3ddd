#include "support/TNodeModules.h"

#include <cstdlib>
#include <memory>

#include "config/uPreferences.h"
#include "protocol/uDeviceNode.h"
#include "protocol/uNetworkAdapters.h"
#include "services/uFileHelpers.h"
#include "services/uLogs.h"
#include "services/uSystemCritical.h"
#include "support/TDisplayContent.h"

namespace lumaren::test {

namespace {

std::string Getenv(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

TNodeModules::TNodeModules() : FOldConfigHome(Getenv("XDG_CONFIG_HOME")), FOldStateHome(Getenv("XDG_STATE_HOME")) {
  setenv("XDG_CONFIG_HOME", ConfigHome().c_str(), 1);
  setenv("XDG_STATE_HOME", (Home / "state").c_str(), 1);
  DeviceNodeModuleStart([] { return std::make_unique<TFakeUDPServer>(); }, Clock.Factory());
  PreferencesModuleStart(&MainFormSlot);
  FileHelpersModuleStart(platform::TVersionInfo{"Tivora", "Lumaren", "1.0.4.0", "1.0.0.0"});
  LogsModuleStart((Home / "state" / "logs").string(), platform::TMachineFacts{}, platform::TDateTimeSeparators{});
  NetworkAdaptersModuleStart(LanAdapter, [](const std::string&) {});
  SystemCriticalModuleStart([this](std::uint32_t flags) { ExecutionStates.push_back(flags); });
  Udp = static_cast<TFakeUDPServer*>(UDPServer.get());
}

TNodeModules::~TNodeModules() {
  SystemCriticalModuleEnd();
  NetworkAdaptersModuleEnd();
  LogsModuleEnd();
  FileHelpersModuleEnd();
  PreferencesModuleEnd();
  DeviceNodeModuleEnd();
  setenv("XDG_CONFIG_HOME", FOldConfigHome.c_str(), 1);
  setenv("XDG_STATE_HOME", FOldStateHome.c_str(), 1);
}

std::string TNodeModules::ConfigHome() const { return (Home / "config").string(); }

std::string TNodeModules::PreferencesPath() const {
  return (Home / "config" / "Tivora" / "Lumaren" / "Preferences.xml").string();
}

}  // namespace lumaren::test
