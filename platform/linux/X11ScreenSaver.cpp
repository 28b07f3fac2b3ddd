#include "platform/linux/X11ScreenSaver.h"

#include <X11/Xlib.h>
#include <X11/extensions/dpms.h>
#include <X11/extensions/scrnsaver.h>
#include <poll.h>
#include <sys/socket.h>

namespace lumaren::platform {

namespace {

// Without these, Xlib ends the whole program when the server goes away under
// a call; the program must close in order instead. The call then fails.
void KeepRunningAfterIOError(Display* /*display*/, void* /*data*/) {}
int IgnoreIOError(Display* /*display*/) { return 0; }

// A server that has gone away has closed our socket: nothing more is sent to
// it, so Xlib meets no error at all.
bool ServerGone(Display* display) {
  pollfd connection{ConnectionNumber(display), POLLIN, 0};
  if (poll(&connection, 1, 0) <= 0) return false;
  if (connection.revents & (POLLHUP | POLLERR)) return true;
  char byte = 0;
  return recv(connection.fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

}  // namespace

TX11ScreenSaver::TX11ScreenSaver(std::string displayName) : FDisplayName(std::move(displayName)) {}

TX11ScreenSaver::~TX11ScreenSaver() { Release(); }

bool TX11ScreenSaver::Acquire() {
  if (FDisplay) return true;
  Display* display = XOpenDisplay(FDisplayName.empty() ? nullptr : FDisplayName.c_str());
  if (!display) {
    FProblem = "no X display";
    return false;
  }
  XSetIOErrorExitHandler(display, KeepRunningAfterIOError, nullptr);
  int eventBase = 0;
  int errorBase = 0;
  int major = 0;
  int minor = 0;
  // Suspension came with version 1.1 of the extension.
  if (!XScreenSaverQueryExtension(display, &eventBase, &errorBase) ||
      !XScreenSaverQueryVersion(display, &major, &minor) || major < 1 || (major == 1 && minor < 1)) {
    XCloseDisplay(display);
    FProblem = "the X server cannot suspend its screen saver";
    return false;
  }
  XScreenSaverSuspend(display, True);
  // A screen already blanked or powered down comes back.
  XResetScreenSaver(display);
  FDpmsEnabled = false;
  if (DPMSQueryExtension(display, &eventBase, &errorBase) && DPMSCapable(display)) {
    CARD16 level = DPMSModeOn;
    BOOL enabled = False;
    if (DPMSInfo(display, &level, &enabled)) {
      FDpmsEnabled = enabled;
      if (enabled && level != DPMSModeOn) DPMSForceLevel(display, DPMSModeOn);
    }
  }
  XFlush(display);
  FDisplay = display;
  FProblem.clear();
  return true;
}

void TX11ScreenSaver::Release() {
  if (!FDisplay) return;
  Display* display = FDisplay;
  FDisplay = nullptr;
  if (!ServerGone(display)) {
    XScreenSaverSuspend(display, False);
    XFlush(display);
    XCloseDisplay(display);
    return;
  }
  // The server went away, and the suspension with it. Closing still says
  // goodbye to the server, which fails; only the memory is to be freed.
  const XIOErrorHandler previous = XSetIOErrorHandler(IgnoreIOError);
  XCloseDisplay(display);
  XSetIOErrorHandler(previous);
}

}  // namespace lumaren::platform
