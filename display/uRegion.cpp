#include "display/uRegion.h"

#include <algorithm>

namespace lumaren {

namespace {

TRect Overlap(const TRect& a, const TRect& b) {
  return TRect{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
               std::min(a.Bottom, b.Bottom)};
}

// Appends the pixels of r outside cut to out, as at most four rectangles:
// the bands above and below cut, then the pieces left and right of it.
void AppendOutside(const TRect& r, const TRect& cut, std::vector<TRect>& out) {
  const TRect inside = Overlap(r, cut);
  if (inside.IsEmpty()) {
    out.push_back(r);
    return;
  }
  if (inside.Top > r.Top) out.push_back(TRect{r.Left, r.Top, r.Right, inside.Top});
  if (inside.Bottom < r.Bottom) out.push_back(TRect{r.Left, inside.Bottom, r.Right, r.Bottom});
  if (inside.Left > r.Left) out.push_back(TRect{r.Left, inside.Top, inside.Left, inside.Bottom});
  if (inside.Right < r.Right) out.push_back(TRect{inside.Right, inside.Top, r.Right, inside.Bottom});
}

// The pixels of r that none of rects covers.
std::vector<TRect> Outside(const TRect& r, const std::vector<TRect>& rects) {
  std::vector<TRect> pieces;
  if (!r.IsEmpty()) pieces.push_back(r);
  std::vector<TRect> next;
  for (const TRect& cut : rects) {
    if (pieces.empty()) break;
    next.clear();
    for (const TRect& piece : pieces) AppendOutside(piece, cut, next);
    pieces.swap(next);
  }
  return pieces;
}

}  // namespace

TRegion& TRegion::operator+=(const TRect& r) {
  // Only the new pixels are kept, so the rectangles never overlap.
  for (const TRect& piece : Outside(r, FRects)) FRects.push_back(piece);
  return *this;
}

TRegion& TRegion::operator+=(const TRegion& other) {
  for (const TRect& r : other.FRects) *this += r;
  return *this;
}

TRegion TRegion::Intersected(const TRect& clip) const {
  TRegion result;
  for (const TRect& r : FRects) {
    const TRect inside = Overlap(r, clip);
    if (!inside.IsEmpty()) result.FRects.push_back(inside);
  }
  return result;
}

bool TRegion::Intersects(const TRect& r) const {
  if (r.IsEmpty()) return false;
  return std::any_of(FRects.begin(), FRects.end(), [&r](const TRect& q) { return !Overlap(q, r).IsEmpty(); });
}

bool TRegion::Covers(const TRect& r) const { return Outside(r, FRects).empty(); }

bool TRegion::operator==(const TRegion& other) const {
  const auto covers = [](const TRegion& a, const TRegion& b) {
    return std::all_of(b.FRects.begin(), b.FRects.end(), [&a](const TRect& r) { return a.Covers(r); });
  };
  return covers(*this, other) && covers(other, *this);
}

}  // namespace lumaren
