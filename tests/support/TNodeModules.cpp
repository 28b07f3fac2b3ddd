/*
 * Points the configuration and state environment variables into the temporary home, then starts
 * the node's modules on the fakes in a fixed order. The destructor ends them in the reverse order
 * and then puts the variables back. The constructor's initializers read the old values before
 * anything is set, so they can be restored. Udp is filled only after the device node module has
 * built its server through the factory given here.
 */
#include "support/TNodeModules.h"

#include <cstdlib>
#include <memory>

#include "config/uPreferences.h"
#include "platform/Files.h"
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

void Setenv(const char* name, const std::string& value) {
#ifdef _WIN32
  _putenv_s(name, value.c_str());
#else
  setenv(name, value.c_str(), 1);
#endif
}

}  // namespace

// Both variables are set before any module starts, so modules started below that read them find
// the temporary folders.
TNodeModules::TNodeModules() : FOldConfigHome(Getenv("XDG_CONFIG_HOME")), FOldStateHome(Getenv("XDG_STATE_HOME")) {
  Setenv("XDG_CONFIG_HOME", ConfigHome());
  Setenv("XDG_STATE_HOME", StateHome());
  DeviceNodeModuleStart([] { return std::make_unique<TFakeUDPServer>(); }, Clock.Factory());
  PreferencesModuleStart(&MainFormSlot);
  FileHelpersModuleStart(platform::TVersionInfo{"Tivora", "Lumaren", "1.0.4.0", "1.0.0.0"});
  LogsModuleStart(platform::Utf8String(Home / "state" / "logs"), platform::TMachineFacts{},
                  platform::TDateTimeSeparators{});
  NetworkAdaptersModuleStart(LanAdapter, [](const std::string&) {});
  // Each flag value the keep-awake module passes is appended to ExecutionStates in call order. The
  // lambda holds this, so the module must end before the object goes, which is why the destructor
  // ends it first.
  SystemCriticalModuleStart([this](std::uint32_t flags) { ExecutionStates.push_back(flags); });
  // The cast relies on the factory passed to DeviceNodeModuleStart, which only makes
  // TFakeUDPServer objects.
  Udp = static_cast<TFakeUDPServer*>(UDPServer.get());
}

TNodeModules::~TNodeModules() {
  SystemCriticalModuleEnd();
  NetworkAdaptersModuleEnd();
  LogsModuleEnd();
  FileHelpersModuleEnd();
  PreferencesModuleEnd();
  DeviceNodeModuleEnd();
  Setenv("XDG_CONFIG_HOME", FOldConfigHome);
  Setenv("XDG_STATE_HOME", FOldStateHome);
}

std::string TNodeModules::ConfigHome() const { return platform::Utf8String(Home / "config"); }

std::string TNodeModules::StateHome() const { return platform::Utf8String(Home / "state"); }

std::string TNodeModules::PreferencesPath() const {
  return platform::Utf8String(Home / "config" / "Tivora" / "Lumaren" / "Preferences.xml");
}

}  // namespace lumaren::test
