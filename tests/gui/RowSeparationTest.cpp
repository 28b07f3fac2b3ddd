// Every text of the display whole: for a table of rows at 1080p and 4K, the
// texts of a row keep their ink apart, no text's ink is cut by or lies on
// its row's edge, nothing a text drew is wiped by another, and where the
// texts fitted side by side at the size that fills the window, the redraw
// is the one drawn before the rows were made safe, pixel for pixel.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <string>
#include <vector>

#include "display/uDisplayMetrics.h"
#include "display/uDisplayPaint.h"
#include "platform/qt/QtGeometry.h"
#include "platform/qt/QtTextCanvas.h"
#include "support/TDisplayContent.h"
#include "support/qt/TImageInk.h"

namespace lumaren {
namespace {

using platform::TTextAlign;
using test::InkRect;
using test::TLines;

const QColor kBlack(0, 0, 0);
const TDisplayLook kLook{0x000000, 0xFFFFFF, "Arial"};

struct TScreen {
  int Width;
  int Height;
  const char* Name;
};
const TScreen k1080p{1920, 1080, "1080p"};
const TScreen k4K{3840, 2160, "4K"};

struct TCase {
  std::string Why;
  TLines Lines;
  // The texts fit side by side and inside their rows at the filling size.
  bool Unchanged;
};

QImage Blank(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(kBlack);
  return image;
}

// The redraw as it was before rows were made safe: the filling size, and
// each text on its filled cells.
QImage FillingRedraw(const TDisplayLineList& list, const TScreen& screen) {
  QImage image = Blank(screen.Width, screen.Height);
  QPainter painter(&image);
  platform::TQtTextCanvas canvas(painter);
  const TRect client{0, 0, screen.Width, screen.Height};
  const auto size = FittedDisplaySize(canvas, client, list, kLook.FontName);
  canvas.SetFont(kLook.FontName, FontHeightForSize(*size));
  canvas.SetColours(kLook.FontColour, kLook.WindowColour);
  for (int i = 0; i < list.Count(); ++i) {
    const TRect row = RowRect(client, list.Count(), i);
    const TDisplayLine& line = list.Items(i);
    if (!line.TextLeft.empty()) DrawTextAligned(canvas, row, NormalisedText(line.TextLeft), TTextAlign::taLeft);
    if (!line.TextCentre.empty()) DrawTextAligned(canvas, row, NormalisedText(line.TextCentre), TTextAlign::taCentre);
    if (!line.TextRight.empty()) DrawTextAligned(canvas, row, NormalisedText(line.TextRight), TTextAlign::taRight);
  }
  return image;
}

// One text drawn alone where the redraw puts it, but unclipped: its ink box
// in window coordinates, and the image it was drawn on (row.Top - kSpare at
// its top).
constexpr int kSpare = 200;
struct TAlone {
  QRect Ink;
  QImage Image;
};
TAlone DrawAlone(const TScreen& screen, const TRect& row, const std::string& text, TTextAlign align, int size) {
  TAlone alone;
  alone.Image = Blank(screen.Width, row.Height() + 2 * kSpare);
  QPainter painter(&alone.Image);
  painter.translate(0, kSpare - row.Top);
  platform::TQtTextCanvas canvas(painter);
  canvas.SetFont(kLook.FontName, FontHeightForSize(size));
  canvas.SetColours(kLook.FontColour, kLook.WindowColour);
  const std::string shown = NormalisedText(text);
  TRect t = VerticallyCentred(row, canvas.WrappedTextHeight(row, shown, align));
  t.Bottom += kSpare;
  canvas.DrawText(t, shown, align, false);
  painter.end();
  alone.Ink = InkRect(alone.Image, kBlack).translated(0, row.Top - kSpare);
  return alone;
}

void CheckCase(const TCase& c, const TScreen& screen) {
  SCOPED_TRACE(c.Why + " at " + screen.Name);
  TDisplayLineList list;
  test::FillLines(list, c.Lines);
  const TRect client{0, 0, screen.Width, screen.Height};
  QImage painted = Blank(screen.Width, screen.Height);
  int size = 0;
  int filling = 0;
  {
    QPainter painter(&painted);
    platform::TQtTextCanvas canvas(painter);
    size = *PaintDisplay(canvas, client, list, kLook);
    filling = *FittedDisplaySize(canvas, client, list, kLook.FontName);
  }
  ASSERT_GT(size, 0);
  EXPECT_LE(size, filling);
  if (c.Unchanged) {
    EXPECT_EQ(size, filling) << "the texts fitted";
  }
  if (size == filling) {
    EXPECT_TRUE(painted == FillingRedraw(list, screen)) << "the pixels of the filling redraw";
  }

  for (int i = 0; i < list.Count(); ++i) {
    SCOPED_TRACE(::testing::Message() << "row " << i << " at size " << size);
    const TRect row = RowRect(client, list.Count(), i);
    const QRect rowQ = platform::ToQRect(row);
    const TDisplayLine& line = list.Items(i);
    const std::string* texts[] = {&line.TextLeft, &line.TextCentre, &line.TextRight};
    const TTextAlign aligns[] = {TTextAlign::taLeft, TTextAlign::taCentre, TTextAlign::taRight};
    std::vector<QRect> inks;
    for (int p = 0; p < 3; ++p) {
      if (texts[p]->empty()) continue;
      const TAlone alone = DrawAlone(screen, row, *texts[p], aligns[p], size);
      ASSERT_FALSE(alone.Ink.isNull()) << *texts[p];
      // Drawn unclipped, its ink stays inside its row: nothing of it reaches
      // the margins between the rows, where the row's clip would cut it.
      EXPECT_TRUE(rowQ.contains(alone.Ink)) << *texts[p];
      // The redraw shows it as drawn alone: no clip cut it and no other
      // text wiped any of it.
      const QRect inImage = alone.Ink.translated(0, kSpare - row.Top);
      EXPECT_TRUE(painted.copy(alone.Ink) == alone.Image.copy(inImage)) << *texts[p];
      inks.push_back(alone.Ink);
    }
    // In order from left to right, apart.
    for (std::size_t a = 1; a < inks.size(); ++a) EXPECT_LT(inks[a - 1].right(), inks[a].left());
  }
}

std::vector<TCase> Cases() {
  std::vector<TCase> cases = {
      {"left and centre", {{"Platform 9 departures", "ON TIME", ""}}, false},
      {"centre and right", {{"", "Coach", "Delayed by twenty minutes"}}, false},
      {"all three", {{"Stage", "CUE 12", "GO"}}, false},
      {"all three, short", {{"A", "B", "C"}}, true},
      {"left and right", {{"Arrivals from the north", "", "Platform 12"}}, false},
      {"left and right, far apart", {{"Gate", "", "4"}}, true},
      {"a two-line centre among single lines",
       {{"Gate", "", "4"}, {"", "Now boarding\r\nrows 1 to 20", ""}, {"Exit", "", "Left"}}, false},
      {"the send example", {{"Gate", "B12\r\nboarding", "10:45"}}, false},
      {"the send example with two more lines",
       {{"Gate", "B12\r\nboarding", "10:45"}, {"", "Welcome", ""}, {"Flight", "", "LX 318"}}, false},
      {"a long word wider than its share", {{"Internationalisation", "x", "y"}}, false},
      {"single texts", {{"", "Platform 4", ""}, {"Left only", "", ""}, {"", "", "Right only"}}, true},
  };
  return cases;
}

TEST(RowSeparation, EveryTextIsWholeAt1080pAnd4K) {
  for (const TCase& c : Cases()) {
    for (const TScreen& screen : {k1080p, k4K}) CheckCase(c, screen);
  }
}

TEST(RowSeparation, OneToThirtyRowsOfThreeTexts) {
  for (int count = 1; count <= 30; ++count) {
    TCase c;
    c.Why = std::to_string(count) + " rows";
    c.Unchanged = false;
    for (int i = 0; i < count; ++i) c.Lines.push_back({"Bay " + std::to_string(i + 1), "Route 4" + std::to_string(i), "12:0" + std::to_string(i % 10)});
    CheckCase(c, k1080p);
    if (count == 1 || count == 5 || count == 12 || count == 30) CheckCase(c, k4K);
  }
}

}  // namespace
}  // namespace lumaren
