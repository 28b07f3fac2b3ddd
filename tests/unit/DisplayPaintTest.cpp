// The redraw over a canvas, without a toolkit: what is measured for the
// fit, and what is filled and drawn, where and in which order. The canvas is
// a fake that measures by simple rules and records every call; what the
// pixels look like is checked in the gui tests.

#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "display/uDisplayPaint.h"
#include "support/TDisplayContent.h"
#include "support/TFakeTextCanvas.h"
#include "support/TRegionPrint.h"

namespace lumaren {
namespace {

using platform::TTextAlign;
using test::TFakeTextCanvas;
using test::TLines;
using TCalls = std::vector<std::string>;

const TDisplayLook kLook{0x500000, 0x00FFFF, "Arial"};
constexpr int kReferenceEm = 1000;

// The calls whose text starts with one of prefixes, in order.
TCalls Only(const TCalls& calls, std::initializer_list<const char*> prefixes) {
  TCalls kept;
  for (const std::string& call : calls) {
    for (const char* prefix : prefixes) {
      if (call.rfind(prefix, 0) == 0) {
        kept.push_back(call);
        break;
      }
    }
  }
  return kept;
}

std::string RectText(const TRect& r) {
  return std::to_string(r.Left) + ' ' + std::to_string(r.Top) + ' ' + std::to_string(r.Right) + ' ' +
         std::to_string(r.Bottom);
}

TEST(NormalisedText, EveryBreakBecomesALineFeed) {
  EXPECT_EQ(NormalisedText("A\r\nB\rC\nD\r\n"), "A\nB\nC\nD\n");
  EXPECT_EQ(NormalisedText("\r\r\n\n\r"), "\n\n\n\n");
  EXPECT_EQ(NormalisedText("Caf\xC3\xA9 & co"), "Caf\xC3\xA9 & co");
  EXPECT_EQ(NormalisedText(""), "");
}

TEST(FittedDisplaySize, MeasuresEveryJoinedTextLineAtTheReferenceHeight) {
  const struct {
    const char* why;
    TLines lines;
    int width, height;
    std::vector<std::string> measured;  // the text lines, in order
    int totalLines;
    int widestCodePoints;
  } cases[] = {
      {"left and right are measured as one text", {{"AAAA", "", "BBBB"}}, 800, 600, {"AAAABBBB"}, 1, 8},
      {"a break in the left text splits the joined text", {{"AAAA\r\nBB", "", "BB"}}, 800, 600, {"AAAA", "BBBB"},
       2, 4},
      {"every display line, every break", {{"", "One\rTwo", ""}, {"", "", "Three"}, {"x", "y", "z\nlast"}}, 900, 300,
       {"One", "Two", "Three", "xyz", "last"}, 5, 5},
      {"no text at all: widest 0", {{"", "", ""}, {"", "", ""}}, 400, 300, {}, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    TDisplayLineList list;
    test::FillLines(list, c.lines);
    TFakeTextCanvas canvas;
    const std::optional<std::int32_t> size = FittedDisplaySize(canvas, TRect{0, 0, c.width, c.height}, list, "Arial");
    TCalls expected{"SetMeasuringFont Arial -1000"};
    for (const std::string& text : c.measured) expected.push_back("TextWidth " + text);
    EXPECT_EQ(canvas.Calls, expected);
    const std::int64_t widest = TFakeTextCanvas::WidthFor(std::string(c.widestCodePoints, 'W'), kReferenceEm);
    EXPECT_EQ(size, FittedTextSize(c.height, c.width, c.totalLines, widest));
  }
}

TEST(FittedDisplaySize, AnEmptyListHasNoSizeAndMeasuresNothing) {
  TDisplayLineList list;
  list.Clear();
  TFakeTextCanvas canvas;
  EXPECT_FALSE(FittedDisplaySize(canvas, TRect{0, 0, 400, 300}, list, "Arial").has_value());
  EXPECT_TRUE(canvas.Calls.empty());
}

TEST(FittedDisplaySize, ACacheSparesMeasuringAgain) {
  TDisplayLineList list;
  test::FillLines(list, {{"", "Platform 4", ""}, {"Left", "", "Right"}});
  TTextMeasureCache cache;
  TFakeTextCanvas canvas;
  const TRect client{0, 0, 900, 500};
  const auto first = FittedDisplaySize(canvas, client, list, "Arial", &cache);
  EXPECT_EQ(canvas.Measures, 2);
  EXPECT_EQ(FittedDisplaySize(canvas, client, list, "Arial", &cache), first);
  EXPECT_EQ(canvas.Measures, 2) << "measured again";
  list.Items(0).TextCentre = "Platform 5";
  FittedDisplaySize(canvas, client, list, "Arial", &cache);
  EXPECT_EQ(canvas.Measures, 3) << "only the new text is measured";
  FittedDisplaySize(canvas, client, list, "Courier New", &cache);
  EXPECT_EQ(canvas.Measures, 5) << "another face measures afresh";
}

TEST(DrawTextAligned, CentresTheTextWithTheOddPixelBelowOrClipsIt) {
  const struct {
    const char* why;
    TRect r;
    const char* text;
    TCalls drawn;
  } cases[] = {
      // One line of 20 pixels in 100: 40 above, 40 below.
      {"even spare", {10, 20, 310, 120}, "Xg", {"DrawText 10 60 310 80 left fill Xg"}},
      // In 101: 40 above, 41 below.
      {"odd spare", {10, 20, 310, 121}, "Xg", {"DrawText 10 60 310 80 left fill Xg"}},
      // Three lines, 60 pixels, in 30: from the top, cut at the bottom.
      {"taller than the rectangle", {10, 50, 310, 80}, "One\nTwo\nThree", {"DrawText 10 50 310 80 left fill One\nTwo\nThree"}},
      {"no width", {10, 20, 10, 120}, "Xg", {}},
      {"no height", {10, 20, 310, 20}, "Xg", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    TFakeTextCanvas canvas;
    canvas.SetFont("Arial", -20);
    DrawTextAligned(canvas, c.r, c.text, TTextAlign::taLeft);
    EXPECT_EQ(Only(canvas.Calls, {"DrawText"}), c.drawn);
    EXPECT_EQ(canvas.Measures, c.drawn.empty() ? 0 : 1);
  }
}

TEST(DrawTextAligned, MeasuresThroughTheCacheWhenGivenOne) {
  TTextMeasureCache cache;
  TFakeTextCanvas canvas;
  canvas.SetFont("Arial", -20);
  for (int i = 0; i < 3; ++i) DrawTextAligned(canvas, TRect{0, 0, 300, 100}, "Xg", TTextAlign::taRight, &cache);
  EXPECT_EQ(canvas.Measures, 1);
  EXPECT_EQ(Only(canvas.Calls, {"DrawText"}).size(), 3u);
}

TEST(PaintDisplay, FillsFitsAndDrawsEachRowInOrder) {
  TDisplayLineList list;
  test::FillLines(list, {{"", "One", ""}, {"Top\r\nBottom", "", ""}, {"L", "C", "R"}});
  const TRect client{0, 0, 400, 300};
  TFakeTextCanvas canvas;
  const std::optional<std::int32_t> size = PaintDisplay(canvas, client, list, kLook);
  // The fit, as DisplayTextSize measures it on a canvas of its own: widest
  // "Bottom", 6 code points, 4 text lines; the two lines of the second row
  // (twice the size) are taller than its 90 pixels at that size, so it
  // shrinks until they fit.
  TFakeTextCanvas fitter;
  const std::optional<std::int32_t> fitted = DisplayTextSize(fitter, client, list, "Arial");
  ASSERT_EQ(size, fitted);
  ASSERT_TRUE(size.has_value());
  EXPECT_LT(*size, FittedTextSize(300, 400, 4, TFakeTextCanvas::WidthFor("Bottom", kReferenceEm)));
  EXPECT_LE(2 * *size, RowRect(client, 3, 1).Height());

  // The rows' measures and draws, with the heights the fake gives.
  TFakeTextCanvas ruler;
  ruler.SetFont("Arial", FontHeightForSize(*size));
  TCalls rows;
  const auto draw = [&](int index, const std::string& text, TTextAlign align, bool measuresLine, bool fill) {
    const TRect row = RowRect(client, 3, index);
    const int height = ruler.WrappedTextHeight(row, text, align);
    rows.push_back("WrappedTextHeight " + RectText(row) + ' ' + test::AlignName(align) + ' ' + text);
    if (measuresLine) rows.push_back("LineHeight");
    rows.push_back("DrawText " + RectText(VerticallyCentred(row, height)) + ' ' + test::AlignName(align) +
                   (fill ? " fill " : " nofill ") + text);
  };
  // Alone and one line: no cell. Alone with a break: the line height is not
  // needed, the cell is filled. Three texts: in order, none on its cells, so
  // none wipes another.
  draw(0, "One", TTextAlign::taCentre, true, false);
  draw(1, "Top\nBottom", TTextAlign::taLeft, false, true);
  draw(2, "L", TTextAlign::taLeft, false, false);
  draw(2, "C", TTextAlign::taCentre, false, false);
  draw(2, "R", TTextAlign::taRight, false, false);

  TCalls expected{"FillRect 0 0 400 300 500000"};
  expected.insert(expected.end(), fitter.Calls.begin(), fitter.Calls.end());
  expected.push_back("SetFont Arial " + std::to_string(FontHeightForSize(*size)));
  expected.push_back("SetColours 00FFFF 500000");
  expected.insert(expected.end(), rows.begin(), rows.end());
  EXPECT_EQ(canvas.Calls, expected);
  EXPECT_FALSE(canvas.Clip.has_value());
}

TEST(PaintDisplay, AloneInItsRowOneLineIsDrawnWithoutItsCell) {
  // The cell would be the window colour over the window colour; a text of
  // two lines keeps it, so that its second line covers nothing wrongly.
  const struct {
    const char* why;
    TLines lines;
    int width;
    TCalls drawnKinds;  // " fill " or " nofill " per draw
  } cases[] = {
      {"one short text", {{"", "Gate", ""}}, 900, {"nofill"}},
      {"right alone", {{"", "", "Gate"}}, 900, {"nofill"}},
      {"a text with a break", {{"Gate\r\n4", "", ""}}, 900, {"fill"}},
      // At the fitted size (6 pixels) the widest text is 45 pixels wide in a
      // row of 40: it wraps, and the other fits on one line.
      {"a text wrapped to two lines in a narrow row", {{"", "Gate four", ""}, {"", "the widest text", ""}}, 50,
       {"nofill", "fill"}},
      // Texts of a row of several never fill their cells: a cell would wipe
      // what an earlier text of the row drew.
      {"two texts of a row", {{"Gate", "", "4"}}, 900, {"nofill", "nofill"}},
      {"three texts of a row", {{"Gate", "B12", "10:45"}}, 900, {"nofill", "nofill", "nofill"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    TDisplayLineList list;
    test::FillLines(list, c.lines);
    TFakeTextCanvas canvas;
    PaintDisplay(canvas, TRect{0, 0, c.width, 400}, list, kLook);
    TCalls kinds;
    for (const std::string& call : Only(canvas.Calls, {"DrawText"})) {
      kinds.push_back(call.find(" nofill ") != std::string::npos ? "nofill" : "fill");
    }
    EXPECT_EQ(kinds, c.drawnKinds);
  }
}

TEST(PaintDisplay, APartialRedrawStaysInsideItsRegionAndSkipsOtherRows) {
  TDisplayLineList list;
  test::FillLines(list, {{"", "Zero", ""}, {"", "One", ""}, {"", "Two", ""}});
  const TRect client{0, 0, 600, 300};
  const struct {
    const char* why;
    TRegion region;
    bool clipped;
    TRegion clip;
    std::vector<int> rows;
  } cases[] = {
      {"the whole window sets no clip", TRegion(client), false, TRegion(), {0, 1, 2}},
      {"more than the window is the whole window", TRegion({-10, -10, 700, 400}), false, TRegion(), {0, 1, 2}},
      {"one row", TRegion(RowRect(client, 3, 1)), true, TRegion(RowRect(client, 3, 1)), {1}},
      {"a strip across rows 0 and 1, partly outside", TRegion({550, 50, 650, 150}), true,
       TRegion({550, 50, 600, 150}), {0, 1}},
      {"only the margin between two rows", TRegion({0, 95, 600, 105}), true, TRegion({0, 95, 600, 105}), {}},
      {"nothing", TRegion(), true, TRegion(), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    TFakeTextCanvas canvas;
    PaintDisplay(canvas, client, c.region, list, kLook);
    if (c.clipped) {
      // Set before anything else, lifted after everything.
      EXPECT_EQ(canvas.ClipsSet, std::vector<TRegion>{c.clip});
      EXPECT_EQ(canvas.Calls.front(), "SetClip");
      EXPECT_EQ(canvas.Calls.back(), "ClearClip");
    } else {
      EXPECT_TRUE(Only(canvas.Calls, {"SetClip", "ClearClip"}).empty());
    }
    EXPECT_FALSE(canvas.Clip.has_value());
    // The fills cover the region inside the window, each pixel once.
    TRegion filled;
    std::int64_t filledPixels = 0;
    for (const std::string& call : Only(canvas.Calls, {"FillRect"})) {
      TRect r;
      ASSERT_EQ(std::sscanf(call.c_str(), "FillRect %d %d %d %d", &r.Left, &r.Top, &r.Right, &r.Bottom), 4);
      filled += r;
      filledPixels += static_cast<std::int64_t>(r.Width()) * r.Height();
    }
    const TRegion area = c.region.Intersected(client);
    EXPECT_EQ(filled, area);
    std::int64_t areaPixels = 0;
    for (const TRect& r : area.Rects()) areaPixels += static_cast<std::int64_t>(r.Width()) * r.Height();
    EXPECT_EQ(filledPixels, areaPixels);
    std::vector<int> rows;
    for (const std::string& call : Only(canvas.Calls, {"DrawText"})) {
      const std::string text = call.substr(call.rfind(' ') + 1);
      rows.push_back(text == "Zero" ? 0 : text == "One" ? 1 : 2);
    }
    EXPECT_EQ(rows, c.rows);
  }
}

TEST(PaintDisplay, AnEmptyListOnlyFillsTheWindowColour) {
  TDisplayLineList list;
  list.Clear();
  for (const bool partial : {false, true}) {
    SCOPED_TRACE(partial ? "a partial redraw" : "a whole redraw");
    TFakeTextCanvas canvas;
    const TRect client{0, 0, 300, 200};
    const std::optional<std::int32_t> size = partial
                                                 ? PaintDisplay(canvas, client, TRegion({0, 0, 100, 100}), list, kLook)
                                                 : PaintDisplay(canvas, client, list, kLook);
    EXPECT_FALSE(size.has_value());
    const TCalls expected = partial ? TCalls{"SetClip", "FillRect 0 0 100 100 500000", "ClearClip"}
                                    : TCalls{"FillRect 0 0 300 200 500000"};
    EXPECT_EQ(canvas.Calls, expected);
  }
}

TEST(PaintDisplay, RowsTooSmallForTheirMarginsDrawNothing) {
  TDisplayLineList list;
  test::FillLines(list, {{"", "a", ""}, {"b", "", "c"}, {"", "d", ""}});
  TFakeTextCanvas canvas;
  PaintDisplay(canvas, TRect{0, 0, 200, 24}, list, kLook);
  EXPECT_TRUE(Only(canvas.Calls, {"DrawText", "WrappedTextHeight", "LineHeight"}).empty());
}

}  // namespace
}  // namespace lumaren
