/*
 * Decides whether Qt should be steered to its X11 backend on a Wayland session, and explains why
 * an X display cannot be used when X is the target. ShouldPreferXWayland and DisplayProblem take
 * the variables as a TDisplayEnvironment, and the display check is passed in as a function;
 * PreferXWaylandOnWayland and CurrentDisplayProblem feed them the live environment and a real
 * connection attempt. Calling PreferXWaylandOnWayland first sets QT_QPA_PLATFORM, so a later
 * CurrentDisplayProblem then checks X.
 */
#include "platform/DisplayServer.h"

#include <X11/Xlib.h>

#include <cstdlib>

namespace lumaren::platform {

namespace {

// An empty value counts as unset, so "DISPLAY=" is treated like no DISPLAY at all.
bool IsSet(const std::optional<std::string>& value) { return value && !value->empty(); }

std::optional<std::string> Environment(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  return std::string(value);
}

}  // namespace

bool ShouldPreferXWayland(const TDisplayEnvironment& environment) {
  if (IsSet(environment.QtQpaPlatform)) return false;  // the user's choice stands
  // Either variable marks Wayland; XWayland is chosen only when DISPLAY is also set.
  const bool wayland = IsSet(environment.WaylandDisplay) ||
                       (environment.XdgSessionType && *environment.XdgSessionType == "wayland");
  return wayland && IsSet(environment.Display);
}

namespace {

TDisplayEnvironment CurrentEnvironment() {
  return {Environment("QT_QPA_PLATFORM"), Environment("WAYLAND_DISPLAY"), Environment("XDG_SESSION_TYPE"),
          Environment("DISPLAY")};
}

bool CanOpenXDisplay(const std::string& name) {
  // Connects for real; the connection is closed at once, since only reachability counts.
  Display* display = XOpenDisplay(name.c_str());
  if (!display) return false;
  XCloseDisplay(display);
  return true;
}

}  // namespace

void PreferXWaylandOnWayland() {
  if (ShouldPreferXWayland(CurrentEnvironment())) setenv("QT_QPA_PLATFORM", "xcb", 1);
}

std::optional<std::string> DisplayProblem(const TDisplayEnvironment& environment,
                                          const std::function<bool(const std::string&)>& canOpenXDisplay) {
  // Any other explicit platform, e.g. "wayland", needs no X display here.
  if (IsSet(environment.QtQpaPlatform) && *environment.QtQpaPlatform != "xcb") return std::nullopt;
  if (!IsSet(environment.QtQpaPlatform) && IsSet(environment.WaylandDisplay) && !IsSet(environment.Display))
    return std::nullopt;
  if (!IsSet(environment.Display)) return "no display to show the window on (DISPLAY is not set)";
  if (!canOpenXDisplay(*environment.Display)) return "cannot open the display \"" + *environment.Display + "\"";
  return std::nullopt;
}

std::optional<std::string> CurrentDisplayProblem() { return DisplayProblem(CurrentEnvironment(), CanOpenXDisplay); }

}  // namespace lumaren::platform
