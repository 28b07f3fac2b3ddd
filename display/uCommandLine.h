#pragma once
// The display program's two options. Everything else on the command line is
// left alone: a second start hands it to the running instance.

#include <string>
#include <vector>

namespace lumaren {

enum class TCommandLineAction {
  clRun,      // start the display
  clVersion,  // --version: print the version and end
  clHelp,     // --help: print the usage and end
};

// args: the arguments after the program's name. Only a first argument of
// exactly "--version" or "--help" is an option.
TCommandLineAction ReadCommandLine(const std::vector<std::string>& args);

// "Lumaren 1.0.4.0" and a line break.
std::string VersionText(const std::string& productName, const std::string& fileVersion);
// Begins "Usage: lumaren"; ends with a line break.
std::string UsageText(const std::string& productName);

}  // namespace lumaren
