#pragma once
// Keep-awake on an X display with no desktop around it: the X screen saver
// is suspended (XScreenSaverSuspend, from the MIT-SCREEN-SAVER extension),
// which also stops the server's DPMS timers, and a display that DPMS has
// already put to sleep is woken. The hold is the program's own connection
// to the X server: the server lifts the suspension when it closes, so a
// crash cannot leave the screen saver off.

#include <string>

struct _XDisplay;

namespace lumaren::platform {

class TX11ScreenSaver {
 public:
  // displayName: the X display to hold; empty for $DISPLAY.
  explicit TX11ScreenSaver(std::string displayName = {});
  ~TX11ScreenSaver();
  TX11ScreenSaver(const TX11ScreenSaver&) = delete;
  TX11ScreenSaver& operator=(const TX11ScreenSaver&) = delete;

  // Suspends the screen saver. False (and nothing held) without an X
  // display or without the extension.
  bool Acquire();
  void Release();
  bool Held() const { return FDisplay != nullptr; }
  // Whether the display has DPMS switched on (its timers are then held too).
  bool DpmsEnabled() const { return FDpmsEnabled; }
  // Why the last Acquire failed; empty after a success.
  const std::string& Problem() const { return FProblem; }

 private:
  std::string FDisplayName;
  _XDisplay* FDisplay = nullptr;
  bool FDpmsEnabled = false;
  std::string FProblem;
};

}  // namespace lumaren::platform
