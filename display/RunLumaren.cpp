// The program's main block: the modules start one after the other in a fixed
// order before any window exists, and end in the reverse order after the
// event loop has ended.

#include "display/RunLumaren.h"

#include <QApplication>

#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "config/Settings.h"
#include "config/about.h"
#include "display/LumarenModules.h"
#include "display/main.h"
#include "display/uCommandLine.h"
#include "platform/CrashReporter.h"
#include "platform/DisplayServer.h"
#include "platform/ExecutionState.h"
#include "platform/FormWindow.h"
#include "platform/SingleInstance.h"
#include "platform/VersionInfo.h"
#include "platform/linux/LinuxAdapterSource.h"
#include "platform/linux/SignalCloser.h"
#include "platform/qt/AfterFirstPaint.h"
#include "platform/qt/Application.h"
#include "platform/qt/BringToFront.h"
#include "platform/qt/QtTextCanvas.h"
#include "platform/qt/QtThreadTimer.h"
#include "platform/qt/QtUDPServer.h"
#include "platform/qt/StartFailureGuard.h"
#include "services/uFileHelpers.h"
#include "services/uLogs.h"
#include "services/uSystemCritical.h"

namespace lumaren {

namespace {

// The toolkit ends the process with exit() when the connection to the
// display breaks (the X server went away before the node got a signal). The
// node's close and the modules' end (preferences, keep-awake, the log's
// archive) then run from the exit handler, without the window. Armed while
// the window lives; at most one at a time.
std::function<void()>* GOnUnplannedExit = nullptr;

void RunUnplannedExit() {
  if (std::function<void()>* onExit = std::exchange(GOnUnplannedExit, nullptr)) (*onExit)();
}

class TUnplannedExitClose {
 public:
  explicit TUnplannedExitClose(std::function<void()> onExit) : FOnExit(std::move(onExit)) {
    // Registered once per process; it does nothing while disarmed.
    static const bool registered = std::atexit(RunUnplannedExit) == 0;
    if (!registered) std::fprintf(stderr, "cannot register the close for an unplanned exit\n");
    GOnUnplannedExit = &FOnExit;
  }
  ~TUnplannedExitClose() { GOnUnplannedExit = nullptr; }
  TUnplannedExitClose(const TUnplannedExitClose&) = delete;
  TUnplannedExitClose& operator=(const TUnplannedExitClose&) = delete;

 private:
  std::function<void()> FOnExit;
};

}  // namespace

int RunLumaren(int argc, char* argv[]) {
  // A closed stderr must not end the program at the toolkit's first warning.
  platform::IgnoreBrokenPipe();
  // The two options end the program before anything starts.
  const platform::TVersionInfo version = platform::ReadVersionInfo();
  switch (ReadCommandLine(std::vector<std::string>(argv + std::min(argc, 1), argv + argc))) {
    case TCommandLineAction::clVersion:
      std::fputs(VersionText(version.ProductName, version.FileVersion).c_str(), stdout);
      return 0;
    case TCommandLineAction::clHelp:
      std::fputs(UsageText(version.ProductName).c_str(), stdout);
      return 0;
    case TCommandLineAction::clRun:
      break;
  }
  // Placement needs window positions, which a Wayland session does not give.
  platform::PreferXWaylandOnWayland();
  if (const auto problem = platform::CurrentDisplayProblem()) {
    std::fprintf(stderr, "lumaren: %s\n", problem->c_str());
    return 1;
  }
  // Large glyphs are cached; it must be set before the application object exists.
  platform::ConfigureGlyphCache();
  // The application object comes first: the log header lists the monitors.
  auto startGuard = std::make_optional<platform::TStartFailureGuard>();
  platform::TApplication app(argc, argv);
  startGuard.reset();
  // Qt sets the C locale from the environment; numbers we write never follow it.
  std::setlocale(LC_NUMERIC, "C");
  // SIGTERM, SIGINT, SIGHUP and the end of the desktop session close the
  // window the way "Exit Program" does; taken from here to the modules' end,
  // so a signal during start-up or the log's archiving does not cut it short.
  platform::TSignalCloser closer({});

  // Hold the main window once it exists: the placement state and the crash
  // reporter reach the window through them.
  platform::TFormWindow* mainFormSlot = nullptr;
  TfmMain* mainWindow = nullptr;
  // The adapter module's information box is titled with the program's
  // name. Not the display name: Qt would append that to every window title.
  QApplication::setApplicationName(QString::fromStdString(version.ProductName));
  TLumarenModules modules({platform::QtUDPServerFactory(), platform::QtThreadTimerFactory(), platform::GetLinuxAdapters},
                          &mainFormSlot, [&mainWindow] {
                            if (mainWindow) mainWindow->mnExitClick();
                          });

  // A second start hands its command line to the running instance and ends
  // at once, without ending the modules.
  const auto instance = platform::NewSingleInstance(CompanyName(), ProductName(),
                                                    std::vector<std::string>(argv, argv + argc));
  if (!instance->IsFirstInstance()) {
    std::fflush(nullptr);
    _exit(0);
  }

  TfmMain window(platform::QtThreadTimerFactory([](std::exception_ptr error) {
                   platform::ReportException(error, "timer tick");
                 }),
                 &mainFormSlot);
  mainWindow = &window;
  // The dialogs go before the window they belong to.
  struct TDialogs {
    ~TDialogs() {
      SettingsFormFree();
      AboutFormFree();
    }
  } dialogs;
  // The about box and the settings dialog are made right after the window
  // has first been painted: they are only opened from its menu, and making
  // them took about a quarter of the time to the first frame.
  const platform::TAfterFirstPaint makeDialogs(window, [&window] {
    AboutFormCreate(&window);
    SettingsFormCreate(&window, [&window] { window.UpdateDisplay(); });
    // Logs that earlier runs left, after the start rather than in its way.
    ArchiveEarlierLogs();
  });
  instance->SetOnCmdLineReceived([&window](const std::vector<std::string>&) { platform::BringToFront(&window); });
  closer.SetOnClose([&window] { window.mnExitClick(); });
  const TUnplannedExitClose unplannedExit([&window, &modules] {
    LogNewError("The connection to the display was lost; closing without the window");
    try {
      if (!window.Node().Closing()) window.Node().FormCloseQuery();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "close after the display was lost: %s\n", e.what());
    }
    modules.EndAll();
  });

  window.show();
  // Showing the window switched keep-awake on (unless start-up failed).
  if (SystemCritical && SystemCritical->IsCritical()) {
    const platform::TExecutionState& state = modules.ExecutionState();
    LogNewSession(KeepAwakeLogText(state.Holds(), state.Missing()));
  }
  const int result = QApplication::exec();
  closer.SetOnClose({});
  mainWindow = nullptr;
  return result;
}

}  // namespace lumaren
