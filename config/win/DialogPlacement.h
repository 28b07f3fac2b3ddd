#pragma once
// Where the dialogs open: centred over the window that owns them, moved
// inside the work area of that window's monitor.

#include <windows.h>

namespace lumaren {

// The rectangle of size width x height centred over owner, then shifted
// (never shrunk past its size) to lie inside workArea.
RECT CentredInside(const RECT& owner, int width, int height, const RECT& workArea);

void CentreOverOwner(HWND dialog);

}  // namespace lumaren
