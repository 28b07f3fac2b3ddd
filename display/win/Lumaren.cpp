// The display program's entry point on Windows.

#include <windows.h>

#include "display/RunLumaren.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) { return lumaren::RunLumaren(0, nullptr); }
