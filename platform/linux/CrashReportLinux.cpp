// The pieces of a bug report that depend on the system: the stack trace
// (glibc's backtrace), the names of its frames (through the shared
// DemangleTypeName) and the restart (a shell that waits for this process to end).

#include "platform/CrashReport.h"

#include <execinfo.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace lumaren::platform {

namespace {

// The frames that matter.
constexpr int CON_MaxFrames = 64;
// A restarted program waits this long for its predecessor to end.
constexpr int CON_RestartWaitTenths = 300;

}  // namespace

std::string DemangleStackFrame(const std::string& frame) {
  const std::size_t open = frame.find('(');
  if (open == std::string::npos) return frame;
  const std::size_t end = frame.find_first_of("+)", open);
  if (end == std::string::npos || end == open + 1) return frame;
  const std::string mangled = frame.substr(open + 1, end - open - 1);
  if (mangled.rfind("_Z", 0) != 0) return frame;
  return frame.substr(0, open + 1) + DemangleTypeName(mangled.c_str()) + frame.substr(end);
}

std::vector<std::string> CurrentStackTrace(int skipFrames) {
  void* frames[CON_MaxFrames];
  const int count = backtrace(frames, CON_MaxFrames);
  std::unique_ptr<char*, decltype(&std::free)> symbols(backtrace_symbols(frames, count), &std::free);
  std::vector<std::string> trace;
  for (int i = 1 + std::max(skipFrames, 0); i < count; ++i) {
    std::string frame = symbols ? DemangleStackFrame(symbols.get()[i]) : std::string("?");
    char number[16];
    std::snprintf(number, sizeof number, "#%-3d", static_cast<int>(trace.size()));
    trace.push_back(number + frame);
  }
  return trace;
}

std::vector<std::string> RestartCommandLine(long pid, const std::string& program,
                                            const std::vector<std::string>& arguments) {
  // sh -c SCRIPT PROGRAM ARGS...: inside the script $0 is the program and
  // "$@" its arguments, so no argument is ever parsed by the shell.
  const std::string script = "i=0; while kill -0 " + std::to_string(pid) + " 2>/dev/null && [ $i -lt " +
                             std::to_string(CON_RestartWaitTenths) +
                             " ]; do sleep 0.1; i=$((i+1)); done; exec \"$0\" \"$@\"";
  std::vector<std::string> commandLine = {"/bin/sh", "-c", script, program};
  commandLine.insert(commandLine.end(), arguments.begin(), arguments.end());
  return commandLine;
}

}  // namespace lumaren::platform
