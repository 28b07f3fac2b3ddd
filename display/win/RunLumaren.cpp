// The program's main block on Windows: the modules start one after the other
// in a fixed order before any window exists, and end in the reverse order
// after the message loop has ended (or at once when the session ends).

#include "display/RunLumaren.h"

#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "config/win/Dialogs.h"
#include "display/LumarenModules.h"
#include "display/win/main.h"
#include "platform/CrashReporter.h"
#include "platform/FormWindow.h"
#include "platform/Paths.h"
#include "platform/SingleInstance.h"
#include "platform/win/WideText.h"
#include "platform/win/WinAdapterSource.h"
#include "platform/win/WinThreadTimer.h"
#include "platform/win/WinUDPServer.h"
#include "services/uFileHelpers.h"
#include "services/uLogs.h"

namespace lumaren {

namespace {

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
  TLumarenModules modules({platform::WinUDPServerFactory(), platform::WinThreadTimerFactory(), platform::GetWindowsAdapters},
                          &mainFormSlot, [&mainWindow] {
                            if (mainWindow) mainWindow->mnExitClick();
                          });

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
  // Logs that earlier runs left are archived once the window has been
  // painted: a timer's message comes after the paint's.
  const auto archiveEarlierLogs = platform::WinThreadTimerFactory([](std::exception_ptr error) {
    platform::ReportException(error, "timer tick");
  })();
  archiveEarlierLogs->SetInterval(1);
  archiveEarlierLogs->SetOnTimer([&archiveEarlierLogs] {
    archiveEarlierLogs->SetEnabled(false);
    ArchiveEarlierLogs();
  });
  archiveEarlierLogs->SetEnabled(true);
  const int result = MessageLoop();
  SetSettingsRedraw({});
  mainWindow = nullptr;
  return result;
}

}  // namespace lumaren
