// PaintDisplay's shortcuts change no pixel: the redraw is compared, pixel for
// pixel, with the plain one built from the same public parts (the size
// DisplayTextSize gives, the rows and DrawTextAligned on opaque text cells,
// measuring every text afresh), on the Qt canvas. The texts of a row stand
// apart at that size, so their cells cover nothing of each other.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "display/uDisplayMetrics.h"
#include "display/uDisplayPaint.h"
#include "platform/qt/QtTextCanvas.h"
#include "support/TDisplayContent.h"

namespace lumaren {
namespace {

struct TScene {
  const char* why;
  std::vector<std::vector<std::string>> lines;  // left, centre, right
  const char* font;
  int width, height;
  qreal dpr;
};

QImage NewImage(const TScene& scene) {
  QImage image(qRound(scene.width * scene.dpr), qRound(scene.height * scene.dpr), QImage::Format_RGB32);
  image.setDevicePixelRatio(scene.dpr);
  return image;
}

// Window colour (0, 0, 80), font colour (255, 255, 0): red in the low byte.
const TDisplayLook kLook{0x500000, 0x00FFFF, std::string()};

// The redraw without shortcuts.
QImage Plain(const TScene& scene) {
  TDisplayLineList list;
  test::FillLines(list, scene.lines);
  QImage image = NewImage(scene);
  QPainter painter(&image);
  const QRect client(0, 0, scene.width, scene.height);
  painter.fillRect(client, QColor(0, 0, 80));
  platform::TQtTextCanvas canvas(painter);
  const int size = *DisplayTextSize(canvas, TRect{0, 0, scene.width, scene.height}, list, scene.font);
  canvas.SetFont(scene.font, FontHeightForSize(size));
  canvas.SetColours(kLook.FontColour, kLook.WindowColour);
  for (int i = 0; i < list.Count(); ++i) {
    const TRect row = RowRect(TRect{0, 0, scene.width, scene.height}, list.Count(), i);
    const TDisplayLine& line = list.Items(i);
    if (!line.TextLeft.empty()) DrawTextAligned(canvas, row, NormalisedText(line.TextLeft), platform::TTextAlign::taLeft);
    if (!line.TextCentre.empty()) {
      DrawTextAligned(canvas, row, NormalisedText(line.TextCentre), platform::TTextAlign::taCentre);
    }
    if (!line.TextRight.empty()) {
      DrawTextAligned(canvas, row, NormalisedText(line.TextRight), platform::TTextAlign::taRight);
    }
  }
  return image;
}

QImage Painted(const TScene& scene, TTextMeasureCache* cache) {
  TDisplayLineList list;
  test::FillLines(list, scene.lines);
  QImage image = NewImage(scene);
  QPainter painter(&image);
  platform::TQtTextCanvas canvas(painter);
  TDisplayLook look = kLook;
  look.FontName = scene.font;
  PaintDisplay(canvas, TRect{0, 0, scene.width, scene.height}, list, look, cache);
  return image;
}

TEST(PaintDisplayExactness, TheRedrawDrawsWhatThePlainRedrawDraws) {
  const TScene scenes[] = {
      {"one line per row, large", {{"", "Platform 4", ""}, {"Left only", "", ""}, {"", "", "Right only"}},
       "Arial", 900, 500, 1},
      {"one line per row, small", {{"", "Doors close in two minutes, please take your seats now", ""}},
       "Courier New", 900, 120, 1},
      {"one text wrapped in a narrow window", {{"", "Doors close now", ""}, {"", "x", ""}}, "Arial", 80, 300, 1},
      {"one text of several lines", {{"", "Lumaren\r\nVersion: 1\r\nWaiting to connect...", ""}}, "Courier New",
       640, 480, 1},
      {"three texts in one row, overlapping at the filling size", {{"Left text here", "Centre text", "Right text here"}}, "Arial", 300,
       200, 1},
      {"two texts in one row", {{"Left", "", "Right"}, {"", "Alone", ""}}, "Times New Roman", 700, 300, 1},
      {"a double-density device", {{"Left", "", ""}, {"", "Centre", ""}, {"", "", "Right"}}, "Arial", 500, 300, 2},
      {"rows too small for their margins", {{"", "a", ""}, {"", "b", ""}, {"", "c", ""}}, "Arial", 200, 24, 1},
  };
  TTextMeasureCache cache;
  for (int pass = 0; pass < 2; ++pass) {
    for (const TScene& scene : scenes) {
      SCOPED_TRACE(::testing::Message() << scene.why << ", pass " << pass);
      const QImage plain = Plain(scene);
      EXPECT_TRUE(Painted(scene, nullptr) == plain) << "measuring afresh";
      EXPECT_TRUE(Painted(scene, &cache) == plain) << "measuring through the cache";
    }
  }
}

}  // namespace
}  // namespace lumaren
