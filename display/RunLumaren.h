#pragma once
// The display program from start to end: the modules, the single-instance
// guard, the main window and the event loop. The program's main calls it;
// the benchmark calls it in a process of its own making.

namespace lumaren {

// Returns the program's exit status.
int RunLumaren(int argc, char* argv[]);

}  // namespace lumaren
