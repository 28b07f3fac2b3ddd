/*
 * Starts the program's seven modules in a fixed order through TModuleSequence, pairing each start
 * with its end, so that they end newest first. The platform factories, the main window slot and
 * the close callback go to the modules that use them. The crash reporter's settings are built
 * here: its reports go in the program's folder under the user's state folder, and the tail of the
 * session log comes with each report.
 */
#include "display/LumarenModules.h"

#include <cstdint>
#include <string>
#include <utility>

#include "config/uPreferences.h"
#include "platform/CrashReport.h"
#include "platform/CrashReporter.h"
#include "platform/Locale.h"
#include "platform/MachineInfo.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "platform/VersionInfo.h"
#include "protocol/uDeviceNode.h"
#include "protocol/uNetworkAdapters.h"
#include "services/uFileHelpers.h"
#include "services/uLogs.h"
#include "services/uSystemCritical.h"

namespace lumaren {

namespace {

// The program's folder under the user's state (or roaming application data).
std::string ProgramFolder() { return platform::StateHome() + "/" + CompanyName() + "/" + ProductName(); }

platform::TCrashReporterSettings CrashReporterSettings(std::function<void()> closeProgram) {
  platform::TCrashReporterSettings settings;
  settings.ProgramName = ProductName();
  settings.ProgramVersion = ProductVersion();
  settings.ReportFolder = ProgramFolder();
  settings.SupportAddress = "support@tivora.example";
  // A lambda, so the log's tail is read only when the reporter calls it, not when the settings are
  // built.
  settings.LastLogLines = [] { return platform::ReadFileTail(SessionLogFileName(), 30, 8192); };
  settings.CloseProgram = std::move(closeProgram);
  return settings;
}

}  // namespace

// FExecutionState is declared before FModules, so it is constructed first and destroyed after
// every module's end has run.
TLumarenModules::TLumarenModules(const TPlatformFactories& factories, platform::TFormWindow* const* mainFormSlot,
                                 std::function<void()> closeProgram)
    : FExecutionState(platform::NewSessionExecutionState()) {
  // A start that throws leaves this constructor; FModules' destructor then
  // ends the modules already started.
  FModules.Start([&factories] { DeviceNodeModuleStart(factories.UDPServerFactory, factories.ThreadTimerFactory); },
                 DeviceNodeModuleEnd);
  FModules.Start([mainFormSlot] { PreferencesModuleStart(mainFormSlot); }, PreferencesModuleEnd);
  FModules.Start([] { FileHelpersModuleStart(platform::ReadVersionInfo()); }, FileHelpersModuleEnd);
  FModules.Start(
      [] { LogsModuleStart(ProgramFolder() + "/logs/", platform::ReadMachineFacts(), platform::UserDateTimeSeparators()); },
      LogsModuleEnd);
  // closeProgram is moved out only when this start runs, which happens once, before the
  // constructor returns.
  FModules.Start(
      [&closeProgram] { platform::CrashReporterModuleStart(CrashReporterSettings(std::move(closeProgram))); },
      platform::CrashReporterModuleEnd);
  FModules.Start([&factories] { NetworkAdaptersModuleStart(factories.AdapterSource, platform::ShowInformationBox); },
                 NetworkAdaptersModuleEnd);
  FModules.Start(
      [state = FExecutionState.get()] {
        SystemCriticalModuleStart([state](std::uint32_t flags) { state->SetExecutionState(flags); });
      },
      SystemCriticalModuleEnd);
}

}  // namespace lumaren
