// The record of what the window shows: which part of it a new frame
// changes, and how paints of the whole window or of some rows update it.
// Frames are measured on a fake canvas; the pixels of partial repaints are
// checked in PartialRepaintTest.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "display/uShownFrame.h"
#include "support/TDisplayContent.h"
#include "support/TFakeTextCanvas.h"
#include "support/TRegionPrint.h"

namespace lumaren {
namespace {

using test::TFakeTextCanvas;
using test::TLines;

// Each look differs from kLook in one field only, the window colour or the face, so a case using
// it isolates a single cause of a whole-window change.
const TDisplayLook kLook{0x500000, 0x00FFFF, "Arial"};
const TDisplayLook kRedLook{0x000078, 0x00FFFF, "Arial"};
const TDisplayLook kCourierLook{0x500000, 0x00FFFF, "Courier New"};

// Row 1 is the widest line and sets the fitted size, so texts changed in rows 0 or 2 can keep the
// size and need only their own rows repainted.
const TLines kBoard{{"", "#0001 Gate 4", ""}, {"", "Doors close in two minutes", ""}, {"Left", "", "Right"}};
const TRect kClient{0, 0, 900, 450};

// The device string is carried into the frame, and a frame on another device counts as a new
// layout; the default gives every frame the same device unless a case names another.
TFrame Frame(const TLines& lines, const TDisplayLook& look, const std::string& device = "1 96") {
  TDisplayLineList list;
  test::FillLines(list, lines);
  TFakeTextCanvas canvas(device);
  return DisplayFrame(canvas, kClient, list, look);
}

TEST(ShownFrame, AFrameNamesWhatItsPixelsDependOn) {
  TFakeTextCanvas canvas("2 144");
  TDisplayLineList list;
  test::FillLines(list, kBoard);
  // Width and height come from the client rectangle, and the device, colours and face are copied
  // from the canvas and the look.
  const TFrame frame = DisplayFrame(canvas, kClient, list, kLook);
  EXPECT_EQ(frame.Width, 900);
  EXPECT_EQ(frame.Height, 450);
  EXPECT_EQ(frame.Device, "2 144");
  EXPECT_TRUE(frame.LaidOut);
  EXPECT_EQ(frame.WindowColour, kLook.WindowColour);
  EXPECT_EQ(frame.FontColour, kLook.FontColour);
  EXPECT_EQ(frame.FontName, "Arial");
  // "Doors close in two minutes" is the widest: 26 code points at 1000
  // pixels, 500 each on the fake.
  EXPECT_EQ(frame.FittedSize, FittedTextSize(450, 900, 3, 26 * 500));
  ASSERT_EQ(frame.Rows.size(), 3u);
  EXPECT_EQ(frame.Rows[2], (TFrameRow{"Left", "", "Right"}));
  // A frame gives its own row rectangles, the same ones RowRect gives for the client and the row
  // count, so a record needs no list to find them.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(frame.RowRect(i), RowRect(kClient, 3, i));
}

TEST(ShownFrame, ANewFrameChangesTheRowsWhoseTextsChangedOrTheWholeWindow) {
  const struct {
    const char* why;
    TLines after;
    TDisplayLook afterLook;
    const char* afterDevice;
    std::vector<int> rows;  // the rows repainted; {-1}: the whole window
  } changes[] = {
      {"one counter changes",
       {{"", "#0002 Gate 4", ""}, {"", "Doors close in two minutes", ""}, {"Left", "", "Right"}}, kLook, "1 96", {0}},
      {"two rows change, one of three texts",
       {{"", "#0003 Gate 4", ""}, {"", "Doors close in two minutes", ""}, {"Left", "", "Right now"}}, kLook, "1 96",
       {0, 2}},
      {"nothing changes", kBoard, kLook, "1 96", {}},
      {"the widest line grows, so the size changes",
       {{"", "#0001 Gate 4", ""}, {"", "Doors close in two minutes, please", ""}, {"Left", "", "Right"}}, kLook,
       "1 96", {-1}},
      {"a line is added",
       {{"", "#0001 Gate 4", ""}, {"", "Doors close in two minutes", ""}, {"Left", "", "Right"}, {"", "New", ""}},
       kLook, "1 96", {-1}},
      {"the window colour changes", kBoard, kRedLook, "1 96", {-1}},
      {"the face changes", kBoard, kCourierLook, "1 96", {-1}},
      {"the device's density changes", kBoard, kLook, "2 96", {-1}},
      {"the content is cleared", {}, kLook, "1 96", {-1}},
  };
  for (const auto& c : changes) {
    SCOPED_TRACE(c.why);
    // Every case starts from a fresh record that has kBoard painted over the whole client, so the
    // expected region depends only on the next frame.
    TShownFrame record;
    record.Painted(Frame(kBoard, kLook), TRegion(kClient));
    const TFrame next = Frame(c.after, c.afterLook, c.afterDevice);
    TRegion expected;
    // A -1 adds the whole client, any other number adds that row's rectangle in the next frame,
    // and an empty list leaves the region empty.
    for (int row : c.rows) expected += row < 0 ? kClient : next.RowRect(row);
    EXPECT_EQ(record.ChangedRegion(next), expected);
  }
}

TEST(ShownFrame, WhatIsShownFollowsThePaintsThatReachedTheWindow) {
  const TFrame a = Frame(kBoard, kLook);
  // b keeps a's layout and changes only row 0's text; other keeps the texts but changes the window
  // colour, which is a different layout.
  TFrame b = a;
  b.Rows[0].Centre = "#0002 Gate 4";
  TFrame other = a;
  other.WindowColour = kRedLook.WindowColour;
  const TRect row0 = a.RowRect(0);
  const TRect row1 = a.RowRect(1);
  // Bottom is moved up by half the height, so this covers the top part of row 0 and nothing of row
  // 1.
  const TRect upperHalfOfRow0{row0.Left, row0.Top, row0.Right, row0.Bottom - row0.Height() / 2};

  struct TStep {
    const TFrame* painted;
    TRegion region;
  };
  // A paint that covers only part of a row leaves the whole row unknown, and a paint in another
  // layout makes the whole window change unless that layout was painted over all of it.
  const struct {
    const char* why;
    std::vector<TStep> paints;
    const TFrame* next;
    TRegion expected;
  } cases[] = {
      {"nothing painted yet", {}, &a, TRegion(kClient)},
      {"the same frame painted whole", {{&a, TRegion(kClient)}}, &a, TRegion()},
      {"a row painted with newer text, then the older text again", {{&a, TRegion(kClient)}, {&b, TRegion(row0)}}, &a,
       TRegion(row0)},
      {"an expose over half a row leaves that row unknown",
       {{&a, TRegion(kClient)}, {&b, TRegion(upperHalfOfRow0)}}, &a, TRegion(row0)},
      {"an expose outside the rows changes nothing", {{&a, TRegion(kClient)}, {&b, TRegion({0, 0, 2, 2})}}, &a,
       TRegion()},
      {"part of the window painted in another layout", {{&a, TRegion(kClient)}, {&other, TRegion(row1)}}, &other,
       TRegion(kClient)},
      {"the other layout then painted whole", {{&a, TRegion(kClient)}, {&other, TRegion(kClient)}}, &other,
       TRegion()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    TShownFrame record;
    // Paints are applied in order, each replacing what the record knew for the region it covers.
    for (const TStep& step : c.paints) record.Painted(*step.painted, step.region);
    EXPECT_EQ(record.ChangedRegion(*c.next), c.expected);
  }
}

TEST(ShownFrame, ForgettingMakesTheWholeWindowChange) {
  const TFrame a = Frame(kBoard, kLook);
  TShownFrame record;
  record.Painted(a, TRegion(kClient));
  ASSERT_TRUE(record.ChangedRegion(a).IsEmpty());
  // After Forget the record knows nothing, so even the frame just painted changes the whole
  // client, as when nothing was painted.
  record.Forget();
  EXPECT_EQ(record.ChangedRegion(a), TRegion(kClient));
}

}  // namespace
}  // namespace lumaren
