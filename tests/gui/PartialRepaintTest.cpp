// A message that changes some lines repaints only their rows, and the window
// then shows what a whole redraw would: the redraw of the changed region is
// painted over the earlier picture and compared, pixel for pixel, with a
// whole redraw of the new content. (How the record of what is shown follows
// the paints is checked in ShownFrameTest.)

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <memory>
#include <string>
#include <vector>

#include "display/uDisplayPaint.h"
#include "display/uShownFrame.h"
#include "platform/qt/QtTextCanvas.h"
#include "support/TDisplayContent.h"
#include "support/TRegionPrint.h"

namespace lumaren {
namespace {

using test::TLines;

// Window colours (0, 0, 80) and (120, 0, 0), font colour (255, 255, 0): red
// in the low byte.
const TDisplayLook kLook{0x500000, 0x00FFFF, "Arial"};
const TDisplayLook kRedLook{0x000078, 0x00FFFF, "Arial"};
const TDisplayLook kCourierLook{0x500000, 0x00FFFF, "Courier New"};

const TLines kBoard{{"", "#0001 Gate 4", ""}, {"", "Doors close in two minutes", ""}, {"Left", "", "Right"}};

struct TChange {
  const char* why;
  TLines before;
  TLines after;
  TDisplayLook afterLook;
  qreal dpr;
  std::vector<int> rows;  // the rows repainted; {-1}: the whole window
};

// Paints lines over image (all of it, or only region) and returns the frame.
TFrame Paint(QImage& image, const TRect& client, const TLines& lines, const TDisplayLook& look,
             const TRegion* region = nullptr) {
  TDisplayLineList list;
  test::FillLines(list, lines);
  QPainter painter(&image);
  platform::TQtTextCanvas canvas(painter);
  if (region) {
    PaintDisplay(canvas, client, *region, list, look);
  } else {
    PaintDisplay(canvas, client, list, look);
  }
  return DisplayFrame(canvas, client, list, look);
}

TEST(PartialRepaint, TheChangedRowsRepaintedShowWhatAWholeRedrawShows) {
  const TChange changes[] = {
      {"one counter changes", kBoard,
       {{"", "#0002 Gate 4", ""}, {"", "Doors close in two minutes", ""}, {"Left", "", "Right"}}, kLook, 1, {0}},
      {"two rows change, one of three texts", kBoard,
       {{"", "#0003 Gate 4", ""}, {"", "Doors close in two minutes", ""}, {"Left", "", "Right now"}}, kLook, 1,
       {0, 2}},
      {"a text of several lines changes", {{"", "Line one\r\nLine two", ""}, {"", "Doors close in two minutes", ""}},
       {{"", "Line one\r\nLine 2", ""}, {"", "Doors close in two minutes", ""}}, kLook, 1, {0}},
      {"on a double-density device", kBoard,
       {{"", "#0009 Gate 4", ""}, {"", "Doors close in two minutes", ""}, {"Left", "", "Right"}}, kLook, 2, {0}},
      {"nothing changes", kBoard, kBoard, kLook, 1, {}},
      {"the widest line grows, so the size changes", kBoard,
       {{"", "#0001 Gate 4", ""}, {"", "Doors close in two minutes, please", ""}, {"Left", "", "Right"}}, kLook, 1,
       {-1}},
      {"a line is added", kBoard,
       {{"", "#0001 Gate 4", ""}, {"", "Doors close in two minutes", ""}, {"Left", "", "Right"}, {"", "New", ""}},
       kLook, 1, {-1}},
      {"the window colour changes", kBoard, kBoard, kRedLook, 1, {-1}},
      {"the face changes", kBoard, kBoard, kCourierLook, 1, {-1}},
      {"the content is cleared", kBoard, {}, kLook, 1, {-1}},
  };
  const TRect client{0, 0, 900, 450};
  for (const TChange& c : changes) {
    SCOPED_TRACE(c.why);
    QImage shown(qRound(client.Width() * c.dpr), qRound(client.Height() * c.dpr), QImage::Format_RGB32);
    shown.setDevicePixelRatio(c.dpr);
    TShownFrame record;
    record.Painted(Paint(shown, client, c.before, kLook), TRegion(client));

    TDisplayLineList after;
    test::FillLines(after, c.after);
    platform::TQtTextCanvas measuring(shown);
    const TFrame next = DisplayFrame(measuring, client, after, c.afterLook);
    const TRegion changed = record.ChangedRegion(next);
    TRegion expected;
    for (int row : c.rows) expected += row < 0 ? client : next.RowRect(row);
    EXPECT_EQ(changed, expected);

    Paint(shown, client, c.after, c.afterLook, &changed);
    QImage whole(shown.size(), QImage::Format_RGB32);
    whole.setDevicePixelRatio(c.dpr);
    Paint(whole, client, c.after, c.afterLook);
    EXPECT_TRUE(shown == whole) << "the window differs from a whole redraw";
  }
}

}  // namespace
}  // namespace lumaren
