#pragma once
// The core's rectangles and regions and Qt's. A TRect's right and bottom are
// one past its last pixel; a QRect's are its last pixel. These are the only
// place that knows both.

#include <QRect>
#include <QRegion>

#include "display/uDisplayMetrics.h"
#include "display/uRegion.h"

namespace lumaren::platform {

inline QRect ToQRect(const TRect& r) { return QRect(QPoint(r.Left, r.Top), QSize(r.Width(), r.Height())); }

inline TRect FromQRect(const QRect& r) { return TRect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }

inline QRegion ToQRegion(const TRegion& region) {
  QRegion result;
  for (const TRect& r : region.Rects()) result += ToQRect(r);
  return result;
}

inline TRegion FromQRegion(const QRegion& region) {
  TRegion result;
  for (const QRect& r : region) result += FromQRect(r);
  return result;
}

}  // namespace lumaren::platform
