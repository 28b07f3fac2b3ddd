// The fitted size made safe for every row, over the fake canvas: a row's
// texts stand a space apart and its text lines fit its rectangle, and a
// size at which both hold already stays.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "display/uDisplayPaint.h"
#include "display/uRowFit.h"
#include "support/TDisplayContent.h"
#include "support/TFakeTextCanvas.h"

namespace lumaren {
namespace {

using test::TFakeTextCanvas;
using test::TLines;

// The widest text line of text at em, by the fake's rules.
int BlockWidth(const std::string& text, int em) {
  int widest = 0;
  for (const std::string& line : SplitTextLines(text)) widest = std::max(widest, TFakeTextCanvas::WidthFor(line, em));
  return widest;
}

// Whether every row of list in client keeps its texts a space apart and
// inside its rectangle at size, by the fake's rules (no text here wraps).
bool RowsWhole(const TDisplayLineList& list, const TRect& client, int size) {
  const int gap = TFakeTextCanvas::WidthFor(" ", size);
  for (int i = 0; i < list.Count(); ++i) {
    const TRect row = RowRect(client, list.Count(), i);
    const TDisplayLine& line = list.Items(i);
    const int l = BlockWidth(line.TextLeft, size);
    const int c = BlockWidth(line.TextCentre, size);
    const int r = BlockWidth(line.TextRight, size);
    const int centreLeft = row.Left + (row.Width() - c) / 2;
    const int centreRight = centreLeft + c;
    if (!line.TextCentre.empty()) {
      if (!line.TextLeft.empty() && row.Left + l + gap > centreLeft) return false;
      if (!line.TextRight.empty() && row.Right - r - gap < centreRight) return false;
    } else if (!line.TextLeft.empty() && !line.TextRight.empty() && l + gap + r > row.Width()) {
      return false;
    }
    for (const std::string* text : {&line.TextLeft, &line.TextCentre, &line.TextRight}) {
      if (static_cast<int>(SplitTextLines(*text).size()) * size > row.Height()) return false;
    }
  }
  return true;
}

TEST(RowFittedSize, KeepsAFittingSizeAndShrinksOnlyWhereARowNeedsIt) {
  const struct {
    const char* why;
    TLines lines;
    int width, height;
    bool shrinks;
  } cases[] = {
      {"one centre text", {{"", "Platform 4", ""}}, 900, 300, false},
      {"left and right far apart", {{"Gate", "", "4"}}, 900, 300, false},
      {"three short texts", {{"A", "B", "C"}}, 900, 300, false},
      {"a long left text runs under the centre one", {{"Platform 9 departures", "ON TIME", ""}}, 900, 300, true},
      {"a long right text runs under the centre one", {{"", "Coach", "Delayed by twenty minutes"}}, 900, 300, true},
      {"three texts that meet", {{"Stage", "CUE 12", "GO"}}, 900, 300, true},
      {"left and right touching", {{"AAAA", "", "BBBB"}}, 800, 600, true},
      {"a row of two lines among rows of one",
       {{"", "Gate\r\nB12", ""}, {"", "Lounge", ""}, {"", "Exit", ""}}, 1600, 400, true},
      {"a long word wider than its share", {{"Supercalifragilistic", "x", ""}}, 600, 400, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    TDisplayLineList list;
    test::FillLines(list, c.lines);
    const TRect client{0, 0, c.width, c.height};
    TFakeTextCanvas canvas;
    const std::int32_t fitted = *FittedDisplaySize(canvas, client, list, "Arial");
    canvas.Calls.clear();
    const std::int32_t size = RowFittedSize(canvas, client, list, "Arial", fitted);
    EXPECT_EQ(size < fitted, c.shrinks) << "fitted " << fitted << ", now " << size;
    EXPECT_LE(size, fitted);
    EXPECT_GT(size, 0);
    EXPECT_TRUE(RowsWhole(list, client, size));
    // The largest such size: one pixel more and some row is not whole.
    if (c.shrinks) {
      EXPECT_FALSE(RowsWhole(list, client, size + 1));
    }
    // Through a cache, the same size; a second time, no text measured (the
    // font's line height is the canvas's to keep).
    TTextMeasureCache cache;
    EXPECT_EQ(RowFittedSize(canvas, client, list, "Arial", fitted, &cache), size);
    canvas.Calls.clear();
    EXPECT_EQ(RowFittedSize(canvas, client, list, "Arial", fitted, &cache), size);
    for (const std::string& call : canvas.Calls) {
      EXPECT_NE(call.rfind("TextWidth", 0), 0u) << call;
      EXPECT_NE(call.rfind("WrappedTextHeight", 0), 0u) << call;
    }
  }
}

TEST(RowFittedSize, ATextThatWrapsIsMeasuredAsWrapped) {
  // 14 code points in a 60x24 window: the fit gives 8 pixels, at which the
  // text is 56 pixels wide in a row of 50 and 14 high. Wrapped to two lines
  // it would be 16 high and cut; at 7 pixels it is 49 wide, one line.
  TDisplayLineList list;
  test::FillLines(list, {{"", "aaaa bbbb cccc", ""}});
  const TRect client{0, 0, 60, 24};
  TFakeTextCanvas canvas;
  const std::int32_t fitted = *FittedDisplaySize(canvas, client, list, "Arial");
  ASSERT_EQ(fitted, 8);
  EXPECT_EQ(RowFittedSize(canvas, client, list, "Arial", fitted), 7);
}

TEST(RowFittedSize, ARowClearlyWithinItsLimitsIsNotMeasuredAtARealSize) {
  TDisplayLineList list;
  test::FillLines(list, {{"", "One", ""}, {"Left", "", "Right"}});
  TFakeTextCanvas canvas;
  EXPECT_EQ(RowFittedSize(canvas, TRect{0, 0, 1200, 600}, list, "Arial", 100), 100);
  for (const std::string& call : canvas.Calls) EXPECT_NE(call.rfind("SetFont", 0), 0u) << call;
}

TEST(RowFittedSize, TheSpecialHeightsAndRowsWithoutRoomAreLeftAlone) {
  TDisplayLineList list;
  test::FillLines(list, {{"Platform 9 departures", "ON TIME", ""}});
  TFakeTextCanvas canvas;
  for (const std::int32_t special : {0, -1}) {
    SCOPED_TRACE(special);
    EXPECT_EQ(RowFittedSize(canvas, TRect{0, 0, 400, 300}, list, "Arial", special), special);
  }
  EXPECT_TRUE(canvas.Calls.empty());
  // Rows smaller than their margins show nothing, so nothing shrinks for
  // them.
  TDisplayLineList rows;
  test::FillLines(rows, {{"a", "b", "c"}, {"d", "e", "f"}, {"g", "h", "i"}});
  EXPECT_EQ(RowFittedSize(canvas, TRect{0, 0, 200, 24}, rows, "Arial", 5), 5);
}

TEST(DisplayTextSize, IsTheFittedSizeMadeSafeForEveryRow) {
  TDisplayLineList list;
  test::FillLines(list, {{"Platform 9 departures", "ON TIME", ""}, {"", "Coach", ""}});
  const TRect client{0, 0, 900, 400};
  TFakeTextCanvas a;
  TFakeTextCanvas b;
  const std::int32_t fitted = *FittedDisplaySize(a, client, list, "Arial");
  EXPECT_EQ(DisplayTextSize(b, client, list, "Arial"), RowFittedSize(a, client, list, "Arial", fitted));
  TDisplayLineList empty;
  empty.Clear();
  EXPECT_FALSE(DisplayTextSize(b, client, empty, "Arial").has_value());
}

}  // namespace
}  // namespace lumaren
