#pragma once
// Rectangles and regions in GoogleTest's messages, as their coordinates
// (left, top, right, bottom).

#include <ostream>

#include "display/uDisplayMetrics.h"
#include "display/uRegion.h"

namespace lumaren {

inline void PrintTo(const TRect& r, std::ostream* os) {
  *os << '(' << r.Left << ' ' << r.Top << ' ' << r.Right << ' ' << r.Bottom << ')';
}

inline void PrintTo(const TRegion& region, std::ostream* os) {
  *os << '{';
  for (const TRect& r : region.Rects()) PrintTo(r, os);
  *os << '}';
}

}  // namespace lumaren
