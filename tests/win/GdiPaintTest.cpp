// The display's redraw through GDI (the core's painter over TWinTextCanvas)
// into a bitmap. Text rasterisation differs between Windows and Wine, so
// only relations are asserted: ink present, inside its row, centred, apart;
// a partial redraw equal to a whole one.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "display/uDisplayLine.h"
#include "display/uDisplayLook.h"
#include "display/uDisplayPaint.h"
#include "display/uShownFrame.h"
#include "platform/win/WinBitmap.h"
#include "platform/win/WinTextCanvas.h"

namespace lumaren {
namespace {

using platform::TTextAlign;
using platform::TWinBitmap;
using platform::TWinTextCanvas;

constexpr TColor CON_Background = 0x800000;  // navy
constexpr TColor CON_Text = 0x00FFFF;        // yellow

// The smallest rectangle holding every pixel of r that is not the background.
std::optional<TRect> InkBounds(const TWinBitmap& bitmap, const TRect& r) {
  std::optional<TRect> ink;
  for (int y = r.Top; y < r.Bottom; ++y) {
    for (int x = r.Left; x < r.Right; ++x) {
      if (bitmap.Pixel(x, y) == CON_Background) continue;
      if (!ink) ink = TRect{x, y, x + 1, y + 1};
      ink->Left = std::min(ink->Left, x);
      ink->Top = std::min(ink->Top, y);
      ink->Right = std::max(ink->Right, x + 1);
      ink->Bottom = std::max(ink->Bottom, y + 1);
    }
  }
  return ink;
}

TDisplayLook Look(const std::string& face = "Arial") {
  TDisplayLook look;
  look.WindowColour = CON_Background;
  look.FontColour = CON_Text;
  look.FontName = face;
  return look;
}

void AddLine(TDisplayLineList& list, const std::string& left, const std::string& centre, const std::string& right) {
  auto line = std::make_unique<TDisplayLine>();
  line->TextLeft = left;
  line->TextCentre = centre;
  line->TextRight = right;
  list.Add(std::move(line));
}

std::optional<std::int32_t> PaintAll(TWinBitmap& bitmap, const TDisplayLineList& list) {
  std::optional<std::int32_t> size;
  {
    TWinTextCanvas canvas(bitmap.DC());
    size = PaintDisplay(canvas, TRect{0, 0, bitmap.Width(), bitmap.Height()}, list, Look());
  }
  ::GdiFlush();
  return size;
}

TEST(GdiPaint, OneShortLineIsFittedByTheHeightAndCentred) {
  TWinBitmap bitmap(524, 439);
  TDisplayLineList list;
  AddLine(list, "", "Hello", "");
  // The height limit: Round(0.8 * (439 div 2)).
  EXPECT_EQ(PaintAll(bitmap, list), 175);
  const auto ink = InkBounds(bitmap, TRect{0, 0, 524, 439});
  ASSERT_TRUE(ink);
  const TRect row = RowRect(TRect{0, 0, 524, 439}, 1, 0);
  EXPECT_GE(ink->Left, row.Left);
  EXPECT_LE(ink->Right, row.Right);
  EXPECT_GE(ink->Top, row.Top);
  EXPECT_LE(ink->Bottom, row.Bottom);
  // Centred across; the glyphs' own side bearings allow a few pixels.
  EXPECT_NEAR(ink->Left, 524 - ink->Right, 8);
  // Capitals of a 175-pixel font stand well over half as high.
  EXPECT_GT(ink->Height(), 175 / 2);
  EXPECT_NEAR((ink->Top + ink->Bottom) / 2, 439 / 2, 175 / 3);
}

TEST(GdiPaint, LongLineIsFittedByTheWidthWithRoomToSpare) {
  TWinBitmap bitmap(524, 439);
  TDisplayLineList list;
  AddLine(list, "", "A rather long line of text to fit", "");
  const auto size = PaintAll(bitmap, list);
  ASSERT_TRUE(size);
  EXPECT_LT(*size, 175);
  const auto ink = InkBounds(bitmap, TRect{0, 0, 524, 439});
  ASSERT_TRUE(ink);
  // About 1/1.1 of the width, on one line.
  EXPECT_GT(ink->Width(), 524 * 3 / 4);
  EXPECT_LT(ink->Width(), 524 - 2 * CON_RowMargin);
  EXPECT_LT(ink->Height(), *size * 3 / 2);
}

// Three rows, each with its text inside its own row rectangle, left, centred
// and right as asked, and the texts of a row apart.
TEST(GdiPaint, RowsKeepTheirTextsInsideAndApart) {
  TWinBitmap bitmap(600, 300);
  TDisplayLineList list;
  AddLine(list, "Gate", "B12", "10:45");
  AddLine(list, "", "Middle", "");
  AddLine(list, "Left", "", "");
  ASSERT_TRUE(PaintAll(bitmap, list));
  const TRect client{0, 0, 600, 300};
  for (int i = 0; i < 3; ++i) {
    const TRect row = RowRect(client, 3, i);
    const TRect band{0, i * 100, 600, (i + 1) * 100};
    const auto ink = InkBounds(bitmap, band);
    ASSERT_TRUE(ink) << "row " << i;
    EXPECT_GE(ink->Left, row.Left) << "row " << i;
    EXPECT_LE(ink->Right, row.Right) << "row " << i;
    EXPECT_GE(ink->Top, row.Top) << "row " << i;
    EXPECT_LE(ink->Bottom, row.Bottom) << "row " << i;
  }
  // Row 0: three separate runs of ink, with background columns between.
  const TRect row0 = RowRect(client, 3, 0);
  std::vector<bool> inked(600, false);
  for (int x = 0; x < 600; ++x)
    for (int y = row0.Top; y < row0.Bottom && !inked[x]; ++y) inked[x] = bitmap.Pixel(x, y) != CON_Background;
  int runs = 0;
  for (int x = 0; x < 600; ++x) {
    // Gaps narrower than a few pixels are inside a word.
    if (inked[x] && (x < 6 || std::none_of(inked.begin() + x - 6, inked.begin() + x, [](bool b) { return b; })))
      ++runs;
  }
  EXPECT_GE(runs, 3);
  const auto middle = InkBounds(bitmap, TRect{0, 100, 600, 200});
  EXPECT_NEAR(middle->Left, 600 - middle->Right, 8);
  const auto left = InkBounds(bitmap, TRect{0, 200, 600, 300});
  EXPECT_LT(left->Left, RowRect(client, 3, 2).Left + 10);
}

// The painter draws only the rows whose text changed; what results must be
// the pixels of a whole redraw.
TEST(GdiPaint, RowRepaintGivesThePixelsOfAWholeRedraw) {
  TDisplayLineList before;
  AddLine(before, "Home", "2", "Away");
  AddLine(before, "", "Half time", "");
  AddLine(before, "12:00", "", "");
  TDisplayLineList after;
  AddLine(after, "Home", "3", "Away");
  AddLine(after, "", "Half time", "");
  AddLine(after, "12:01", "", "");

  TWinBitmap partial(640, 360);
  TShownFrame shown;
  {
    TWinTextCanvas canvas(partial.DC());
    const TFrame first = DisplayFrame(canvas, TRect{0, 0, 640, 360}, before, Look());
    PaintDisplay(canvas, first.Rect(), before, Look());
    shown.Painted(first, TRegion(first.Rect()));
    const TFrame next = DisplayFrame(canvas, TRect{0, 0, 640, 360}, after, Look());
    const TRegion changed = shown.ChangedRegion(next);
    ASSERT_FALSE(changed.IsEmpty());
    ASSERT_FALSE(changed.Covers(next.Rect())) << "only rows should change";
    PaintDisplay(canvas, next.Rect(), changed, after, Look());
  }
  TWinBitmap whole(640, 360);
  PaintAll(whole, after);
  ::GdiFlush();
  int differing = 0;
  for (int y = 0; y < 360; ++y)
    for (int x = 0; x < 640; ++x) differing += partial.Pixel(x, y) != whole.Pixel(x, y);
  EXPECT_EQ(differing, 0);
}

TEST(GdiPaint, AmpersandIsDrawnAsItself) {
  TWinBitmap bitmap(200, 200);
  TDisplayLineList list;
  AddLine(list, "", "&", "");
  PaintAll(bitmap, list);
  EXPECT_TRUE(InkBounds(bitmap, TRect{0, 0, 200, 200}));
}

TEST(GdiPaint, EmptyListShowsTheBackgroundAlone) {
  TWinBitmap bitmap(300, 200);
  TDisplayLineList list;
  EXPECT_FALSE(PaintAll(bitmap, list));
  EXPECT_FALSE(InkBounds(bitmap, TRect{0, 0, 300, 200}));
}

// The canvas's measures follow DrawText's: a break starts a line, a word
// too wide for the rectangle wraps, and a taller text is clipped at the
// rectangle's bottom.
TEST(GdiTextCanvas, MeasuresAsDrawTextLaysOut) {
  TWinBitmap bitmap(400, 400);
  TWinTextCanvas canvas(bitmap.DC());
  canvas.SetFont("Arial", -40);
  const int line = canvas.LineHeight();
  ASSERT_GT(line, 30);
  const TRect wide{0, 0, 400, 400};
  EXPECT_EQ(canvas.WrappedTextHeight(wide, "one", TTextAlign::taLeft), line);
  EXPECT_EQ(canvas.WrappedTextHeight(wide, "one\ntwo", TTextAlign::taCentre), 2 * line);
  EXPECT_EQ(canvas.WrappedTextHeight(TRect{0, 0, canvas.TextWidth("one two") - 1, 400}, "one two", TTextAlign::taRight),
            2 * line);
  EXPECT_GT(canvas.TextWidth("one two"), canvas.TextWidth("one"));

  canvas.SetColours(CON_Text, CON_Background);
  canvas.FillRect(wide, CON_Background);
  canvas.DrawText(TRect{10, 10, 390, 10 + line / 2}, "Clipped", TTextAlign::taLeft, false);
  ::GdiFlush();
  const auto ink = InkBounds(bitmap, wide);
  ASSERT_TRUE(ink);
  EXPECT_LE(ink->Bottom, 10 + line / 2);
}

TEST(GdiTextCanvas, ClipKeepsDrawingInsideTheRegion) {
  TWinBitmap bitmap(200, 100);
  {
    TWinTextCanvas canvas(bitmap.DC());
    canvas.FillRect(TRect{0, 0, 200, 100}, CON_Background);
    canvas.SetClip(TRegion(TRect{50, 0, 100, 100}));
    canvas.FillRect(TRect{0, 0, 200, 100}, CON_Text);
    canvas.ClearClip();
    canvas.FillRect(TRect{190, 0, 200, 10}, CON_Text);
  }
  ::GdiFlush();
  EXPECT_EQ(bitmap.Pixel(49, 50), CON_Background);
  EXPECT_EQ(bitmap.Pixel(50, 50), CON_Text);
  EXPECT_EQ(bitmap.Pixel(99, 50), CON_Text);
  EXPECT_EQ(bitmap.Pixel(100, 50), CON_Background);
  EXPECT_EQ(bitmap.Pixel(195, 5), CON_Text);
}

}  // namespace
}  // namespace lumaren
