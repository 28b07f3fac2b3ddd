/*
 * Centres a dialog over the window that owns it, or over the primary work area when there is no
 * visible owner. CentreOverOwner measures both windows and picks the monitor; CentredInside does
 * the arithmetic alone, without any window calls.
 */
#include "config/win/DialogPlacement.h"

#include <algorithm>

namespace lumaren {

RECT CentredInside(const RECT& owner, int width, int height, const RECT& workArea) {
  int left = owner.left + ((owner.right - owner.left) - width) / 2;
  int top = owner.top + ((owner.bottom - owner.top) - height) / 2;
  // The far edges first, so a dialog larger than the work area keeps its
  // top left corner (and its caption) on the screen.
  left = std::max<int>(std::min<int>(left, workArea.right - width), workArea.left);
  // Example: a work area from 0 to 800 and a dialog 900 high centred at -50 gives min(-50, -100) =
  // -100, then max(-100, 0) = 0, so the caption stays visible.
  top = std::max<int>(std::min<int>(top, workArea.bottom - height), workArea.top);
  return RECT{left, top, left + width, top + height};
}

void CentreOverOwner(HWND dialog) {
  HWND owner = ::GetWindow(dialog, GW_OWNER);
  RECT ownerRect{};
  RECT dialogRect{};
  ::GetWindowRect(dialog, &dialogRect);
  // A missing, hidden or minimised owner has no useful rectangle, so the dialog is centred on the
  // primary monitor's work area instead.
  if (!owner || !::IsWindowVisible(owner) || ::IsIconic(owner)) {
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &ownerRect, 0);
  } else {
    ::GetWindowRect(owner, &ownerRect);
  }
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  ::GetMonitorInfoW(::MonitorFromRect(&ownerRect, MONITOR_DEFAULTTONEAREST), &monitor);
  // The monitor nearest the owner's rectangle supplies the work area; SWP_NOSIZE keeps the
  // dialog's own size, so only its position changes.
  const RECT r = CentredInside(ownerRect, dialogRect.right - dialogRect.left, dialogRect.bottom - dialogRect.top,
                               monitor.rcWork);
  ::SetWindowPos(dialog, nullptr, r.left, r.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace lumaren
