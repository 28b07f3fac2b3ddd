// Regions of rectangles: what a partial repaint covers, and the questions
// the shown-frame record and the painter ask of it. Right and bottom are one
// past the last pixel, so rectangles that share an edge share no pixel.

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "display/uRegion.h"
#include "support/TRegionPrint.h"

namespace lumaren {
namespace {

// Adds the rectangles one by one with +=, so a region built here goes through the same merging
// that the tests check below.
TRegion Of(std::initializer_list<TRect> rects) {
  TRegion region;
  for (const TRect& r : rects) region += r;
  return region;
}

// The cast comes before the product, so the multiplication runs in 64 bits. The callers sum only
// non-empty rectangles, so the result is never negative there.
std::int64_t Area(const TRect& r) { return static_cast<std::int64_t>(r.Width()) * r.Height(); }

// Left and right halves of (0 0 100 50), and a ring around (10 10 20 20).
const TRegion kHalves = Of({{0, 0, 50, 50}, {50, 0, 100, 50}});
// The four bands are top, bottom, left and right, each added whole. They cover 300 + 300 + 100 +
// 100 = 800 of the 900 pixels in (0 0 30 30), and leave the 10 x 10 hole (10 10 20 20) bare.
const TRegion kRing = Of({{0, 0, 30, 10}, {0, 20, 30, 30}, {0, 10, 10, 20}, {20, 10, 30, 20}});

// Covers holds only when each pixel of r lies in the region. An empty or inverted r has no pixels,
// so it holds even against an empty region.
TEST(Region, CoversAsksForEveryPixel) {
  const struct {
    const char* why;
    TRegion region;
    TRect r;
    bool expected;
  } cases[] = {
      {"an empty rectangle is covered by anything", TRegion(), {5, 5, 5, 9}, true},
      {"an inverted rectangle is empty", TRegion(), {5, 9, 9, 5}, true},
      {"nothing covers no pixel", TRegion(), {0, 0, 1, 1}, false},
      {"a rectangle covers itself", TRegion({0, 0, 10, 10}), {0, 0, 10, 10}, true},
      {"and what lies inside it", TRegion({0, 0, 10, 10}), {2, 3, 9, 10}, true},
      {"not one pixel more", TRegion({0, 0, 10, 10}), {0, 0, 10, 11}, false},
      {"two halves cover the whole together", kHalves, {0, 0, 100, 50}, true},
      {"a gap of one column between them", Of({{0, 0, 50, 50}, {51, 0, 100, 50}}), {0, 0, 100, 50}, false},
      {"a ring does not cover its hole", kRing, {0, 0, 30, 30}, false},
      {"but covers its frame", kRing, {0, 0, 10, 30}, true},
  };
  for (const auto& c : cases) {
    // The label is attached to any failure in this loop pass, so a failure names its case.
    SCOPED_TRACE(c.why);
    EXPECT_EQ(c.region.Covers(c.r), c.expected);
  }
}

// Intersects needs at least one shared pixel. Edges and corners are one past the last pixel, so
// touching is not enough, and an empty r can never intersect.
TEST(Region, IntersectsAsksForOnePixel) {
  const struct {
    const char* why;
    TRegion region;
    TRect r;
    bool expected;
  } cases[] = {
      {"a shared edge is no shared pixel", TRegion({0, 0, 10, 10}), {10, 0, 20, 10}, false},
      {"nor is a shared corner", TRegion({0, 0, 10, 10}), {10, 10, 20, 20}, false},
      {"one pixel in common", TRegion({0, 0, 10, 10}), {9, 9, 20, 20}, true},
      {"an empty rectangle inside", TRegion({0, 0, 10, 10}), {5, 5, 5, 8}, false},
      {"an inverted rectangle across it", TRegion({0, 0, 10, 10}), {2, 8, 8, 2}, false},
      {"nothing has no pixel", TRegion(), {0, 0, 10, 10}, false},
      {"the hole of a ring", kRing, {10, 10, 20, 20}, false},
      {"the second of two rectangles", kHalves, {60, 10, 70, 20}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(c.region.Intersects(c.r), c.expected);
  }
}

// Worked totals: overlapping squares give 100 + 100 - 25 = 175 pixels. The cross gives 300 + 300 -
// 100 = 500, since its arms share the centre (10 10 20 20).
TEST(Region, AddingKeepsEachPixelOnceAndNoEmptyRectangle) {
  const struct {
    const char* why;
    std::vector<TRect> added;
    std::int64_t pixels;
  } cases[] = {
      {"nothing", {}, 0},
      {"an empty and an inverted rectangle", {{3, 3, 3, 9}, {9, 9, 3, 3}}, 0},
      {"one rectangle", {{0, 0, 10, 20}}, 200},
      {"the same twice", {{0, 0, 10, 20}, {0, 0, 10, 20}}, 200},
      {"two overlapping by a 5 x 5 corner", {{0, 0, 10, 10}, {5, 5, 15, 15}}, 175},
      {"a small one inside a large one", {{0, 0, 100, 100}, {40, 40, 60, 60}}, 10000},
      {"a large one over a small one", {{40, 40, 60, 60}, {0, 0, 100, 100}}, 10000},
      {"a cross", {{0, 10, 30, 20}, {10, 0, 20, 30}}, 500},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    TRegion region;
    for (const TRect& r : c.added) region += r;
    std::int64_t pixels = 0;
    // Summing the stored rectangles gives the pixel count only if no two of them overlap. The
    // expected total therefore also tests that the stored rectangles are disjoint.
    for (const TRect& r : region.Rects()) {
      EXPECT_FALSE(r.IsEmpty());
      pixels += Area(r);
    }
    EXPECT_EQ(pixels, c.pixels) << "a pixel counted twice or lost";
    EXPECT_EQ(region.IsEmpty(), c.pixels == 0);
    // Every added rectangle must still be covered. For the empty ones this holds trivially.
    for (const TRect& r : c.added) EXPECT_TRUE(region.Covers(r));
  }
}

// The clip cuts each rectangle at the client edges. For example, (90 40 110 60) becomes (90 40 100
// 50), and (-5 -5 5 5) becomes (0 0 5 5).
TEST(Region, IntersectedKeepsThePixelsInsideTheClip) {
  const TRect client{0, 0, 100, 50};
  const struct {
    const char* why;
    TRegion region;
    TRegion expected;
  } cases[] = {
      {"inside stays", TRegion({10, 10, 20, 20}), TRegion({10, 10, 20, 20})},
      {"outside goes", TRegion({100, 0, 120, 50}), TRegion()},
      {"across the edge is cut", Of({{90, 40, 110, 60}, {-5, -5, 5, 5}}), Of({{90, 40, 100, 50}, {0, 0, 5, 5}})},
      {"the whole of a larger one", TRegion({-10, -10, 200, 200}), TRegion(client)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    // The comparison is by pixels, as the next test shows. So the expected region may be split
    // differently from the result.
    EXPECT_EQ(c.region.Intersected(client), c.expected);
  }
}

TEST(Region, EqualMeansTheSamePixels) {
  const struct {
    const char* why;
    TRegion a;
    TRegion b;
    bool expected;
  } cases[] = {
      {"nothing and nothing", TRegion(), TRegion(), true},
      {"nothing and an empty rectangle", TRegion(), TRegion({4, 4, 4, 4}), true},
      {"halves and the whole", kHalves, TRegion({0, 0, 100, 50}), true},
      {"added in another order", Of({{0, 0, 10, 10}, {5, 5, 15, 15}}), Of({{5, 5, 15, 15}, {0, 0, 10, 10}}), true},
      {"a union of regions", Of({{0, 0, 50, 50}}) += TRegion({50, 0, 100, 50}), kHalves, true},
      {"one pixel more", kHalves, Of({{0, 0, 100, 50}, {0, 50, 1, 51}}), false},
      {"the same area elsewhere", TRegion({0, 0, 10, 10}), TRegion({1, 0, 11, 10}), false},
      {"something and nothing", TRegion({0, 0, 1, 1}), TRegion(), false},
  };
  // Each pair is compared both ways round, and != is checked as the exact negation of ==.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(c.a == c.b, c.expected);
    EXPECT_EQ(c.b == c.a, c.expected);
    EXPECT_EQ(c.a != c.b, !c.expected);
  }
}

}  // namespace
}  // namespace lumaren
