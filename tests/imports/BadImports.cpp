// A program the import check must refuse: it imports zlib1.dll, which no
// Windows ships, and a function that came with Windows 8.

#include <windows.h>
#include <zlib.h>

extern "C" __declspec(dllimport) void WINAPI GetSystemTimePreciseAsFileTime(FILETIME* time);

int main() {
  FILETIME now{};
  GetSystemTimePreciseAsFileTime(&now);
  return zlibVersion()[0] == '1' ? static_cast<int>(now.dwLowDateTime & 1) : 2;
}
