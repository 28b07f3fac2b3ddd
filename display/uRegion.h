#pragma once
// A set of pixels made of rectangles: the part of a window a partial
// repaint covers. Only what the shown-frame record and the painter ask of
// it: add rectangles, keep the part inside one, and whether a rectangle is
// covered or touched.

#include <vector>

#include "display/uDisplayMetrics.h"

namespace lumaren {

class TRegion {
 public:
  TRegion() = default;
  explicit TRegion(const TRect& r) { *this += r; }

  // Adds r's pixels; an empty r adds nothing.
  TRegion& operator+=(const TRect& r);
  TRegion& operator+=(const TRegion& other);
  // The pixels that are also inside clip.
  TRegion Intersected(const TRect& clip) const;
  // Whether some pixel of r is in the region; never for an empty r.
  bool Intersects(const TRect& r) const;
  // Whether every pixel of r is in the region; always for an empty r.
  bool Covers(const TRect& r) const;
  bool IsEmpty() const { return FRects.empty(); }
  // Rectangles that make up the region, none empty and no two overlapping.
  const std::vector<TRect>& Rects() const { return FRects; }

  // The same pixels, however they were added.
  bool operator==(const TRegion& other) const;
  bool operator!=(const TRegion& other) const { return !(*this == other); }

 private:
  std::vector<TRect> FRects;
};

}  // namespace lumaren
