#include "platform/win/WinFormWindow.h"

#include <algorithm>
#include <cstdint>

namespace lumaren::platform {

namespace {

// Placement values may come from a network message; kept far from the ends
// of the 32-bit range so that left + width never overflows.
constexpr std::int64_t CON_CoordinateLimit = (1 << 24) - 1;

LONG Clamp(std::int64_t value, std::int64_t lower = -CON_CoordinateLimit) {
  return static_cast<LONG>(std::clamp<std::int64_t>(value, lower, CON_CoordinateLimit));
}

// A placement's restored rectangle is in workspace coordinates: relative to
// the work area of its monitor rather than to the screen. This is the shift
// from the one to the other.
POINT WorkspaceOffset(const RECT& screenRect) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  const HMONITOR monitor = ::MonitorFromRect(&screenRect, MONITOR_DEFAULTTOPRIMARY);
  if (!::GetMonitorInfoW(monitor, &info)) return POINT{0, 0};
  return POINT{info.rcWork.left - info.rcMonitor.left, info.rcWork.top - info.rcMonitor.top};
}

WINDOWPLACEMENT Placement(HWND window) {
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  ::GetWindowPlacement(window, &placement);
  return placement;
}

}  // namespace

TWinFormWindow::TWinFormWindow(HWND window, std::string componentName, int minimumWidth, int minimumHeight)
    : FWindow(window), FComponentName(std::move(componentName)), FMinimumWidth(minimumWidth),
      FMinimumHeight(minimumHeight) {}

RECT TWinFormWindow::NormalRect() const {
  // A window in its normal state is where it is; the placement record lags
  // behind a move that is still going on.
  if (!::IsZoomed(FWindow) && !::IsIconic(FWindow)) {
    RECT rect{};
    ::GetWindowRect(FWindow, &rect);
    return rect;
  }
  RECT rect = Placement(FWindow).rcNormalPosition;
  const POINT offset = WorkspaceOffset(rect);
  ::OffsetRect(&rect, offset.x, offset.y);
  return rect;
}

void TWinFormWindow::SetNormalRect(const RECT& screenRect) {
  WINDOWPLACEMENT placement = Placement(FWindow);
  RECT rect = screenRect;
  const POINT offset = WorkspaceOffset(rect);
  ::OffsetRect(&rect, -offset.x, -offset.y);
  placement.rcNormalPosition = rect;
  placement.flags = 0;
  // The state stays as it is: a hidden window stays hidden.
  if (!::IsWindowVisible(FWindow)) {
    placement.showCmd = SW_HIDE;
  } else if (::IsZoomed(FWindow)) {
    placement.showCmd = SW_SHOWMAXIMIZED;
  } else if (::IsIconic(FWindow)) {
    placement.showCmd = SW_SHOWMINNOACTIVE;
  } else {
    placement.showCmd = SW_SHOWNOACTIVATE;
  }
  ::SetWindowPlacement(FWindow, &placement);
}

std::int32_t TWinFormWindow::Top() const { return NormalRect().top; }
std::int32_t TWinFormWindow::Left() const { return NormalRect().left; }
std::int32_t TWinFormWindow::Height() const {
  const RECT r = NormalRect();
  return r.bottom - r.top;
}
std::int32_t TWinFormWindow::Width() const {
  const RECT r = NormalRect();
  return r.right - r.left;
}

void TWinFormWindow::SetTop(std::int32_t value) {
  RECT r = NormalRect();
  const LONG height = r.bottom - r.top;
  r.top = Clamp(value);
  r.bottom = r.top + height;
  SetNormalRect(r);
}

void TWinFormWindow::SetLeft(std::int32_t value) {
  RECT r = NormalRect();
  const LONG width = r.right - r.left;
  r.left = Clamp(value);
  r.right = r.left + width;
  SetNormalRect(r);
}

void TWinFormWindow::SetHeight(std::int32_t value) {
  RECT r = NormalRect();
  r.bottom = r.top + Clamp(value, FMinimumHeight);
  SetNormalRect(r);
}

void TWinFormWindow::SetWidth(std::int32_t value) {
  RECT r = NormalRect();
  r.right = r.left + Clamp(value, FMinimumWidth);
  SetNormalRect(r);
}

bool TWinFormWindow::Maximised() const { return ::IsZoomed(FWindow) != FALSE; }

// Through the placement: the system maximises the window on the monitor its
// restored rectangle lies on.
void TWinFormWindow::Maximise() {
  WINDOWPLACEMENT placement = Placement(FWindow);
  placement.flags = 0;
  placement.showCmd = SW_SHOWMAXIMIZED;
  ::SetWindowPlacement(FWindow, &placement);
}

bool TWinFormWindow::IntersectsAnyMonitor() const {
  const RECT r = NormalRect();
  return ::MonitorFromRect(&r, MONITOR_DEFAULTTONULL) != nullptr;
}

TScreenRect TWinFormWindow::VirtualDesktop() const {
  return TScreenRect{::GetSystemMetrics(SM_XVIRTUALSCREEN), ::GetSystemMetrics(SM_YVIRTUALSCREEN),
                     ::GetSystemMetrics(SM_CXVIRTUALSCREEN), ::GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

}  // namespace lumaren::platform
