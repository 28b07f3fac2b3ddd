#pragma once
// Reports of the faults that end the process without an exception. The
// handler may use only what is safe at such a moment: everything it writes
// is prepared when it is installed. On Linux (linux/FatalSignals.cpp) these
// are the fatal signals, and the report goes out with open(2), write(2) and
// backtrace_symbols_fd.

#include <string>

namespace lumaren::platform {

// Installs the handler for SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT, on an
// alternate stack (a stack overflow must still be reported). The handler
// appends a minimal report (separator line, UTC time, programLine, process id,
// signal, stack trace) to reportFile, then ends the program by raising the
// signal again with its default action (a core dump where enabled).
// Under AddressSanitizer this takes the place of its own report for these
// signals.
void InstallFatalSignalHandlers(const std::string& reportFile, const std::string& programLine);
// Puts back the handlers that were there before.
void RemoveFatalSignalHandlers();
// A fuller report of the coming end has been written (std::terminate): the
// signal handler then adds none.
void MarkFatalReportWritten();

}  // namespace lumaren::platform
