// The program's main block on Windows: the modules start one after the other
// in a fixed order before any window exists, and end in the reverse order
// after the message loop has ended (or at once when the session ends).

#include "display/RunLumaren.h"

#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "config/uPreferences.h"
#include "config/win/Dialogs.h"
#include "display/win/main.h"
#include "platform/CrashReport.h"
#include "platform/CrashReporter.h"
#include "platform/ExecutionState.h"
#include "platform/FormWindow.h"
#include "platform/Locale.h"
#include "platform/MachineInfo.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "platform/SingleInstance.h"
#include "platform/VersionInfo.h"
#include "platform/win/WideText.h"
#include "platform/win/WinAdapterSource.h"
#include "platform/win/WinThreadTimer.h"
#include "platform/win/WinUDPServer.h"
#include "protocol/uDeviceNode.h"
#include "protocol/uNetworkAdapters.h"
#include "services/uFileHelpers.h"
#include "services/uLogs.h"
#include "services/uSystemCritical.h"

namespace lumaren {

namespace {

// Starts the modules in order and ends them in reverse, also when start-up
// fails half-way or an exception leaves the message loop.
class TModules {
 public:
  TModules(platform::TFormWindow* const* mainFormSlot, TfmMain* const* mainWindow)
      : FExecutionState(platform::NewSessionExecutionState()) {
    try {
      StartAll(mainFormSlot, mainWindow);
    } catch (...) {
      EndAll();
      throw;
    }
  }

  ~TModules() { EndAll(); }

  TModules(const TModules&) = delete;
  TModules& operator=(const TModules&) = delete;

  // Ends every module still running, newest first; a second call does nothing.
  void EndAll() {
    while (!FEnds.empty()) {
      const std::function<void()> end = std::move(FEnds.back());
      FEnds.pop_back();
      end();
    }
  }

 private:
  void StartAll(platform::TFormWindow* const* mainFormSlot, TfmMain* const* mainWindow) {
    Start([] { DeviceNodeModuleStart(platform::WinUDPServerFactory(), platform::WinThreadTimerFactory()); },
          DeviceNodeModuleEnd);
    Start([mainFormSlot] { PreferencesModuleStart(mainFormSlot); }, PreferencesModuleEnd);
    Start([] { FileHelpersModuleStart(platform::ReadVersionInfo()); }, FileHelpersModuleEnd);
    Start(
        [] {
          LogsModuleStart(ProgramFolder() + "/logs/", platform::ReadMachineFacts(), platform::UserDateTimeSeparators());
        },
        LogsModuleEnd);
    Start([mainWindow] { platform::CrashReporterModuleStart(CrashReporterSettings(mainWindow)); },
          platform::CrashReporterModuleEnd);
    Start([] { NetworkAdaptersModuleStart(platform::GetWindowsAdapters, platform::ShowInformationBox); },
          NetworkAdaptersModuleEnd);
    Start(
        [state = FExecutionState.get()] {
          SystemCriticalModuleStart([state](std::uint32_t flags) { state->SetExecutionState(flags); });
        },
        SystemCriticalModuleEnd);
  }

  // The program's folder under the roaming application data.
  static std::string ProgramFolder() { return platform::StateHome() + "/" + CompanyName() + "/" + ProductName(); }

  static platform::TCrashReporterSettings CrashReporterSettings(TfmMain* const* mainWindow) {
    platform::TCrashReporterSettings settings;
    settings.ProgramName = ProductName();
    settings.ProgramVersion = ProductVersion();
    settings.ReportFolder = ProgramFolder();
    settings.SupportAddress = "support@tivora.example";
    settings.LastLogLines = [] { return platform::ReadFileTail(SessionLogFileName(), 30, 8192); };
    settings.CloseProgram = [mainWindow] {
      if (*mainWindow) (*mainWindow)->mnExitClick();
    };
    return settings;
  }

  void Start(const std::function<void()>& start, std::function<void()> end) {
    start();
    FEnds.push_back(std::move(end));
  }

  std::unique_ptr<platform::TExecutionState> FExecutionState;
  std::vector<std::function<void()>> FEnds;
};

std::vector<std::string> CommandLine() {
  std::vector<std::string> arguments;
  int count = 0;
  LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (!wide) return arguments;
  for (int i = 0; i < count; ++i) arguments.push_back(platform::Narrow(wide[i]));
  ::LocalFree(wide);
  return arguments;
}

int MessageLoop() {
  MSG message{};
  BOOL result;
  while ((result = ::GetMessageW(&message, nullptr, 0, 0)) != 0) {
    if (result == -1) return 1;
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
  return static_cast<int>(message.wParam);
}

}  // namespace

int RunLumaren(int /*argc*/, char* /*argv*/[]) {
  // The version 6 controls of the dialogs.
  INITCOMMONCONTROLSEX controls{};
  controls.dwSize = sizeof controls;
  controls.dwICC = ICC_STANDARD_CLASSES | ICC_UPDOWN_CLASS | ICC_LINK_CLASS;
  ::InitCommonControlsEx(&controls);

  // Hold the main window once it exists: the placement state and the crash
  // reporter reach the window through them.
  platform::TFormWindow* mainFormSlot = nullptr;
  TfmMain* mainWindow = nullptr;
  TModules modules(&mainFormSlot, &mainWindow);

  // A second start hands its command line to the running instance and ends
  // at once, without ending the modules.
  const auto instance = platform::NewSingleInstance(CompanyName(), ProductName(), CommandLine());
  if (!instance->IsFirstInstance()) {
    std::fflush(nullptr);
    ::ExitProcess(0);
  }

  TfmMainHooks hooks;
  hooks.ShowSettingsModal = [](HWND owner) { ShowSettingsDialog(owner); };
  hooks.ShowAboutModal = [](HWND owner) { ShowAboutBox(owner); };
  hooks.SettingsVisible = [] { return SettingsDialogVisible(); };
  hooks.RefreshSettings = [] { RefreshSettingsDialog(); };
  hooks.SessionEnding = [&modules, &mainWindow] {
    mainWindow = nullptr;
    modules.EndAll();
  };
  hooks.OnException = [](std::exception_ptr error) { platform::ReportException(error, "window message"); };
  TfmMain window(platform::WinThreadTimerFactory([](std::exception_ptr error) {
                   platform::ReportException(error, "timer tick");
                 }),
                 platform::ConfigHome(), &mainFormSlot, std::move(hooks));
  mainWindow = &window;
  // The settings dialog redraws the display when the font or colours change.
  // A later start's command line needs no handler: the guard itself brings
  // this window to the front, restoring it when minimised.
  SetSettingsRedraw([&window] { window.UpdateDisplay(); });

  window.Show();
  const int result = MessageLoop();
  SetSettingsRedraw({});
  mainWindow = nullptr;
  return result;
}

}  // namespace lumaren
