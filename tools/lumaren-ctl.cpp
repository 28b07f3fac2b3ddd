// lumaren-ctl: finds the display nodes on the local network and sends them
// commands, for people at a terminal and for scripts. The work is done by a
// session over the protocol module; this block starts the modules, turns
// SIGINT, SIGTERM and SIGHUP into a clean stop (a second signal ends the
// tool at once) and runs the event loop.

#include <QCoreApplication>

#include <clocale>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "platform/VersionInfo.h"
#include "platform/linux/LinuxAdapterSource.h"
#include "platform/linux/SignalCloser.h"
#include "platform/qt/QtThreadTimer.h"
#include "platform/qt/QtUDPServer.h"
#include "protocol/uDeviceNode.h"
#include "services/uFileHelpers.h"
#include "tools/uCtlOptions.h"
#include "tools/uCtlSession.h"

namespace {

using namespace lumaren;

// Starts the modules the tool uses and ends them in reverse.
class TModules {
 public:
  TModules() {
    FileHelpersModuleStart(platform::ReadVersionInfo());
    DeviceNodeModuleStart(platform::QtUDPServerFactory(),
                          platform::QtThreadTimerFactory([](std::exception_ptr error) {
                            try {
                              std::rethrow_exception(error);
                            } catch (const std::exception& e) {
                              std::cerr << "lumaren-ctl: " << e.what() << std::endl;
                            } catch (...) {
                              std::cerr << "lumaren-ctl: unknown failure in a timer" << std::endl;
                            }
                          }));
  }
  ~TModules() {
    DeviceNodeModuleEnd();
    FileHelpersModuleEnd();
  }
  TModules(const TModules&) = delete;
  TModules& operator=(const TModules&) = delete;
};

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");

  ctl::TCtlOptions options;
  try {
    options = ctl::ParseCtlArguments(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const ctl::ECtlUsage& e) {
    std::cerr << "lumaren-ctl: " << e.what() << "\nTry 'lumaren-ctl --help' for more information." << std::endl;
    return ctl::CON_ExitUsage;
  }
  if (options.Help) {
    std::cout << ctl::CtlHelpText() << std::flush;
    return ctl::CON_ExitOK;
  }

  try {
    TModules modules;
    if (options.Version) {
      std::cout << "lumaren-ctl (" << ProductName() << ") " << ProductVersion() << std::endl;
      return ctl::CON_ExitOK;
    }

    ctl::TCtlSession session(options, std::cout, std::cerr, platform::QtThreadTimerFactory(),
                             [] { QCoreApplication::exit(0); }, SystemNow, platform::GetLinuxAdapters);
    // The session's own stop, on the main thread: a discovery prints what it
    // found so far, a command that found no nodes yet says so. The exit code
    // is the session's.
    platform::TSignalCloser closer([&session] { session.Stop(); });
    session.Start();
    if (!session.Finished()) QCoreApplication::exec();
    return session.ExitCode();
  } catch (const std::exception& e) {
    std::cerr << "lumaren-ctl: " << e.what() << std::endl;
    return ctl::CON_ExitFailed;
  }
}
