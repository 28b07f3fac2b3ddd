/*
 * Turns the program's arguments into one of three start actions and builds the texts printed for
 * the two that end at once; the caller reads the action, then prints VersionText or UsageText.
 */
#include "display/uCommandLine.h"

namespace lumaren {

TCommandLineAction ReadCommandLine(const std::vector<std::string>& args) {
  // An empty list and any other first argument, such as a file name, both mean run; later
  // arguments are never read, so "--help --version" gives the help.
  if (args.empty()) return TCommandLineAction::clRun;
  const std::string& first = args.front();
  if (first == "--version") return TCommandLineAction::clVersion;
  if (first == "--help") return TCommandLineAction::clHelp;
  return TCommandLineAction::clRun;
}

std::string VersionText(const std::string& productName, const std::string& fileVersion) {
  return productName + " " + fileVersion + "\n";
}

std::string UsageText(const std::string& productName) {
  return "Usage: lumaren [--help | --version]\n"
         "Shows the large text that a controller on the local network sends to this\n"
         "display node, in one borderless window.\n"
         "\n"
         "  --help     show this text and end\n"
         "  --version  show the program's version and end\n"
         "\n"
         "Started while " + productName + " already runs, it brings the running window\n"
         "to the front and ends. The settings are in the window's right-click menu;\n"
         "lumaren-ctl discover lists the nodes on the network.\n";
}

}  // namespace lumaren
