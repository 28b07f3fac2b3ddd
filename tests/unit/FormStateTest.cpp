// The placement record of a window: its element in the preferences file and
// the rules by which it is applied to and taken from a window.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "config/uFormState.h"
#include "protocol/uXMLHelpers.h"
#include "support/TFakeFormWindow.h"
#include "support/TLogCapture.h"

namespace lumaren {
namespace {

using test::TFakeFormWindow;
using test::TFakeRect;

// With kMax the sums Top + Height and Left + Width overflow a 32-bit int. The extreme cases of the
// off-screen test use these bounds to check that the limiting still ends inside the desktop.
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// A window in its slot and a record bound to the slot.
class FormStateTest : public ::testing::Test {
 protected:
  // The fake records each setter call in Calls as text such as "SetTop 10". Its Place, Maximise,
  // Monitors and Min sizes set up the desktop that the record limits against.
  TFakeFormWindow window;
  // The record holds the address of this pointer, not the window. Pointing slot at another window,
  // or at nullptr, changes what every later call of the record works on.
  platform::TFormWindow* slot = &window;
  // The record must be declared after slot, because it is built from slot's address during member
  // initialisation.
  TQelFormState state{&slot};

  // Open is left as it is, so tests that need it set do so apart.
  void SetState(std::int32_t top, std::int32_t left, std::int32_t height, std::int32_t width,
                bool maximised = false) {
    state.Top = top;
    state.Left = left;
    state.Height = height;
    state.Width = width;
    state.Maximised = maximised;
  }

  // Parses "<Windows>...</Windows>" and reads the record from it.
  void Read(const std::string& windowsXml) {
    // LoadXMLText parses the text. The record then gets the root element, so it looks for its own
    // element among the direct children of <Windows>.
    pugi::xml_document doc;
    LoadXMLText(doc, windowsXml);
    state.XMLRead(doc.document_element());
  }

  // The element the record writes, attributes in order: "Name=value ...".
  std::string WrittenAttributes() {
    // The parent is new each time. Because XMLWrite appends, it would otherwise pile up elements.
    pugi::xml_document doc;
    TXMLNode parent = doc.append_child("Windows");
    state.XMLWrite(parent);
    std::string result;
    // Each written element becomes its name, then " Name=value" per attribute in document order,
    // then ";". For example, "fmMain Top=-3 Left=25 ... Maximised=0;". No element gives "".
    for (TXMLNode child : parent.children()) {
      result += child.name();
      for (auto att : child.attributes()) result += std::string(" ") + att.name() + "=" + att.value();
      result += ";";
    }
    return result;
  }
};

// The default placement is 300 high by 400 wide at 0,0, with all four aspects on.
TEST_F(FormStateTest, StartsFromTheDefaultsWithEveryAspect) {
  EXPECT_EQ(state.Top, 0);
  EXPECT_EQ(state.Left, 0);
  EXPECT_EQ(state.Height, 300);
  EXPECT_EQ(state.Width, 400);
  EXPECT_FALSE(state.Open);
  EXPECT_FALSE(state.Maximised);
  EXPECT_EQ(state.FormStateProps, TFormStateProps::All());
  for (auto p : {TFormStateProp::fppPosition, TFormStateProp::fppSize, TFormStateProp::fppOpen,
                 TFormStateProp::fppMaximised})
    EXPECT_TRUE(state.FormStateProps.Contains(p));
}

// The element is present but empty. Every field, Open and Maximised included, drops the prior
// values (11..14, true) for its fallback, not just the numbers.
TEST_F(FormStateTest, ElementWithoutAttributesGivesTheFallbacks) {
  SetState(11, 12, 13, 14, true);
  state.Open = true;
  Read("<Windows><fmMain/></Windows>");
  EXPECT_EQ(state.Top, 0);
  EXPECT_EQ(state.Left, 0);
  EXPECT_EQ(state.Height, 300);
  EXPECT_EQ(state.Width, 400);
  EXPECT_FALSE(state.Open);
  EXPECT_FALSE(state.Maximised);
}

// The fallbacks are read from the Default fields at read time, so setting those first changes what
// an empty element gives.
TEST_F(FormStateTest, FallbacksFollowTheDefaultValues) {
  state.DefaultTop = 7;
  state.DefaultLeft = 8;
  state.DefaultHeight = 9;
  state.DefaultWidth = 10;
  Read("<Windows><fmMain/></Windows>");
  EXPECT_EQ(state.Top, 7);
  EXPECT_EQ(state.Left, 8);
  EXPECT_EQ(state.Height, 9);
  EXPECT_EQ(state.Width, 10);
}

// Width "$280" is read as a hex number: 2*256 + 8*16 = 640. Both "True" and "-1" count as true.
TEST_F(FormStateTest, ReadsEveryAttribute) {
  Read(R"(<Windows><fmMain Top="-20" Left="1930" Height="500" Width="$280" Open="True" Maximised="-1"/></Windows>)");
  EXPECT_EQ(state.Top, -20);
  EXPECT_EQ(state.Left, 1930);
  EXPECT_EQ(state.Height, 500);
  EXPECT_EQ(state.Width, 640);
  EXPECT_TRUE(state.Open);
  EXPECT_TRUE(state.Maximised);
}

// A partly numeric value ("1x", "4 00") or an empty one is rejected as a whole. It is not cut at
// the first bad character. Booleans other than the accepted forms read as false.
TEST_F(FormStateTest, UnreadableAttributesGiveTheirFallback) {
  Read(R"(<Windows><fmMain Top="1x" Left="" Height="abc" Width="4 00" Open="yes" Maximised="maybe"/></Windows>)");
  EXPECT_EQ(state.Top, 0);
  EXPECT_EQ(state.Left, 0);
  EXPECT_EQ(state.Height, 300);
  EXPECT_EQ(state.Width, 400);
  EXPECT_FALSE(state.Open);
  EXPECT_FALSE(state.Maximised);
}

// These differ from the empty-element case: with no fmMain among the direct children, XMLRead
// changes nothing, not even to the fallbacks.
TEST_F(FormStateTest, WithoutItsElementEveryFieldStays) {
  const char* const documents[] = {
      "<Windows/>",
      R"(<Windows><fmOther Top="1" Left="1" Height="1" Width="1" Open="-1" Maximised="-1"/></Windows>)",
      // Only the direct children count.
      R"(<Windows><Inner><fmMain Top="1"/></Inner></Windows>)",
  };
  for (const char* xml : documents) {
    SCOPED_TRACE(xml);
    SetState(-5, 6, 700, 800, true);
    state.Open = true;
    Read(xml);
    EXPECT_EQ(state.Top, -5);
    EXPECT_EQ(state.Left, 6);
    EXPECT_EQ(state.Height, 700);
    EXPECT_EQ(state.Width, 800);
    EXPECT_TRUE(state.Open);
    EXPECT_TRUE(state.Maximised);
  }
}

// With two elements of the window's name, only the first is read. The second's Top=2 is ignored.
TEST_F(FormStateTest, TheFirstElementOfTheNameCounts) {
  Read(R"(<Windows><fmMain Top="1"/><fmMain Top="2"/></Windows>)");
  EXPECT_EQ(state.Top, 1);
}

// The element is named after the window in the slot ("fmMain" for the default fake). Booleans are
// written as -1 and 0, matching what XMLRead accepts.
TEST_F(FormStateTest, WritesTheElementNamedAfterTheWindowInAttributeOrder) {
  SetState(-3, 25, 480, 640, false);
  state.Open = true;
  EXPECT_EQ(WrittenAttributes(), "fmMain Top=-3 Left=25 Height=480 Width=640 Open=-1 Maximised=0;");
}

// NewXMLDocument supplies the declaration. SaveXMLText indents children by two spaces and ends
// each line with "\n".
TEST_F(FormStateTest, WrittenDocumentText) {
  pugi::xml_document doc;
  NewXMLDocument(doc);
  state.XMLWrite(doc.append_child("Windows"));
  EXPECT_EQ(SaveXMLText(doc),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<Windows>\n"
            "  <fmMain Top=\"0\" Left=\"0\" Height=\"300\" Width=\"400\" Open=\"0\" Maximised=\"0\" />\n"
            "</Windows>\n");
}

// A second XMLWrite adds a second fmMain. Since reading takes the first, a stale element written
// earlier would win, so callers write into an empty parent.
TEST_F(FormStateTest, WriteAppendsWithoutLookingForAnExistingElement) {
  pugi::xml_document doc;
  TXMLNode parent = doc.append_child("Windows");
  state.XMLWrite(parent);
  state.XMLWrite(parent);
  EXPECT_EQ(std::distance(parent.children("fmMain").begin(), parent.children("fmMain").end()), 2);
}

// Open has no window counterpart. StateSave and StateLoad leave it alone, so what was read is what
// gets written.
TEST_F(FormStateTest, OpenSurvivesReadAndWrite) {
  Read(R"(<Windows><fmMain Open="-1"/></Windows>)");
  ASSERT_TRUE(state.Open);
  state.StateSave();
  state.StateLoad();
  EXPECT_TRUE(state.Open);
  EXPECT_NE(WrittenAttributes().find("Open=-1"), std::string::npos) << WrittenAttributes();
}

// Excluding fppSize drops Height and Width from write, read, load and save. The window keeps its
// 900 by 700, while Left becomes 6 because StateLoad moved the window there before StateSave took
// it back.
TEST_F(FormStateTest, WithoutSizeNoSizeIsWrittenReadAppliedOrTaken) {
  state.FormStateProps.Exclude(TFormStateProp::fppSize);
  SetState(1, 2, 333, 444);
  EXPECT_EQ(WrittenAttributes(), "fmMain Top=1 Left=2 Open=0 Maximised=0;");

  Read(R"(<Windows><fmMain Top="5" Left="6" Height="10" Width="20"/></Windows>)");
  EXPECT_EQ(state.Top, 5);
  EXPECT_EQ(state.Height, 333);
  EXPECT_EQ(state.Width, 444);

  window.Place({100, 100, 900, 700});
  state.StateLoad();
  for (const auto& call : window.Calls) {
    EXPECT_EQ(call.find("SetHeight"), std::string::npos) << call;
    EXPECT_EQ(call.find("SetWidth"), std::string::npos) << call;
  }
  EXPECT_EQ(window.Width(), 900);
  EXPECT_EQ(window.Height(), 700);

  state.StateSave();
  EXPECT_EQ(state.Height, 333);
  EXPECT_EQ(state.Width, 444);
  EXPECT_EQ(state.Left, 6);
}

// Without fppPosition, load issues only the two size calls. Save keeps 40 and 50 although the
// window sits at 100,200.
TEST_F(FormStateTest, WithoutPositionNoPositionIsTouched) {
  state.FormStateProps.Exclude(TFormStateProp::fppPosition);
  SetState(40, 50, 333, 444);
  EXPECT_EQ(WrittenAttributes(), "fmMain Height=333 Width=444 Open=0 Maximised=0;");
  window.Place({100, 200, 900, 700});
  state.StateLoad();
  EXPECT_EQ(window.Calls, (std::vector<std::string>{"SetHeight 333", "SetWidth 444"}));
  state.StateSave();
  EXPECT_EQ(state.Top, 40);
  EXPECT_EQ(state.Left, 50);
}

// Monitors are {Left, Top, Width, Height}. Left 2000 lies on the second monitor, so Maximise fills
// it from 1920. The restored rectangle keeps 2000 and 640 for the next restore.
TEST_F(FormStateTest, LoadAppliesPositionThenSizeThenMaximises) {
  window.Monitors = {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
  SetState(10, 2000, 480, 640, true);
  state.StateLoad();
  EXPECT_EQ(window.Calls, (std::vector<std::string>{"SetTop 10", "SetLeft 2000", "SetHeight 480", "SetWidth 640",
                                                    "Maximise"}));
  // Maximised on the monitor of the stored placement, which stays the
  // restored one.
  EXPECT_TRUE(window.Maximised());
  EXPECT_EQ(window.Left(), 1920);
  EXPECT_EQ(window.Restored().Left, 2000);
  EXPECT_EQ(window.Restored().Width, 640);
}

// With the aspect excluded, a stored Maximised=true is not applied.
TEST_F(FormStateTest, MaximisedNotAppliedWithoutItsAspect) {
  state.FormStateProps.Exclude(TFormStateProp::fppMaximised);
  SetState(0, 0, 300, 400, true);
  state.StateLoad();
  EXPECT_FALSE(window.Maximised());
}

// Maximised=false is not a command to restore. The window stays maximised, and the four setters
// only change the rectangle it will restore to.
TEST_F(FormStateTest, LoadWithMaximisedFalseNeverRestores) {
  window.Place({0, 0, 800, 600});
  window.Maximise();
  SetState(20, 30, 300, 400, false);
  state.StateLoad();
  EXPECT_TRUE(window.Maximised());
  EXPECT_EQ(window.Calls.back(), "SetWidth 400");  // no restore, no second maximise
  // The stored placement is where the window returns to.
  EXPECT_EQ(window.Restored().Left, 30);
  EXPECT_EQ(window.Restored().Top, 20);
  EXPECT_EQ(window.Restored().Width, 400);
}

// A window wholly off the desktop goes to the corner of the primary monitor;
// one partly on it is pulled in until a grabbable part lies on it.
TEST_F(FormStateTest, WindowOffTheScreensIsBroughtBackWithinReach) {
  // No value is assumed for CON_GrabbablePart. The expected positions are written in terms of G.
  constexpr std::int32_t G = CON_GrabbablePart;
  struct Case {
    const char* what;
    std::int32_t top, left, height, width;
    std::int32_t wantTop, wantLeft, wantHeight, wantWidth;
    // The move to the primary corner counts as one entry even when both Top and Left change, as in
    // "just left of the monitor". Each clamped size counts as one more, for example 3 in "extreme
    // values".
    std::size_t errors;  // entries, one per changed value
  };
  const Case cases[] = {
      {"left edge far to the right", 0, 5000, 480, 640, 0, 0, 480, 640, 1},
      {"left edge just past the right edge", 0, 1920, 480, 640, 0, 0, 480, 640, 1},
      {"one pixel column on the right", 100, 1919, 480, 640, 100, 1920 - G, 480, 640, 1},
      {"a grabbable part on the right", 100, 1920 - G, 480, 640, 100, 1920 - G, 480, 640, 0},
      {"one pixel column on the left", 100, -639, 480, 640, 100, -640 + G, 480, 640, 1},
      {"just left of the monitor", 100, -640, 480, 640, 0, 0, 480, 640, 1},
      {"one pixel row at the bottom", 1079, 100, 480, 640, 1080 - G, 100, 480, 640, 1},
      {"one pixel row at the top", -479, 100, 480, 640, -480 + G, 100, 480, 640, 1},
      {"above the monitor", -480, 100, 480, 640, 0, 0, 480, 640, 1},
      {"a small window in the corner is whole", 1070, 1910, 10, 10, 1070, 1910, 10, 10, 0},
      {"larger than the desktop", 0, 0, 100000, 100000, 0, 0, 1080, 1920, 2},
      {"extreme values", kMin, kMax, kMax, kMax, 0, 0, 1080, 1920, 3},
      {"extreme negative size", kMax, kMin, kMin, kMin, 0, 0, 1, 1, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The capture lives for one case, so each case's error count starts from zero.
    const test::TLogCapture log;
    window.Calls.clear();
    // Resetting the window and its calls keeps one case's placement from passing into the next.
    window.Place({0, 0, 10, 10});
    SetState(c.top, c.left, c.height, c.width);
    state.StateLoad();
    EXPECT_EQ(window.Top(), c.wantTop);
    EXPECT_EQ(window.Left(), c.wantLeft);
    EXPECT_EQ(window.Height(), c.wantHeight);
    EXPECT_EQ(window.Width(), c.wantWidth);
    EXPECT_EQ(log.Errors().size(), c.errors) << ::testing::PrintToString(log.Errors());
  }
}

// Each limited value leaves one entry naming the field, the value and what
// was used; the limited values are what the record then holds and saves.
TEST_F(FormStateTest, LimitedValuesAreReportedAndKept) {
  // Here the lower bound of a size is the window's minimum, and the upper bound is the desktop's
  // bounding box. That box runs from Top -200 to 1080, which gives 1280, and from Left 0 to 3200.
  window.MinHeight = 200;
  window.MinWidth = 200;
  window.Monitors = {{0, 0, 1920, 1080}, {1920, -200, 1280, 1024}};  // desktop 3200 x 1280 at -200
  const test::TLogCapture log;
  SetState(50, 100, 100000, 20);
  state.StateLoad();
  EXPECT_EQ(state.Height, 1280);
  EXPECT_EQ(state.Width, 200);
  EXPECT_EQ(window.Height(), 1280);
  EXPECT_EQ(window.Width(), 200);
  EXPECT_EQ(log.Errors(), (std::vector<std::string>{"Window Height 100000 is beyond what the screens show; 1280 used",
                                                    "Window Width 20 is beyond what the screens show; 200 used"}));
  // The limited values replace the stored ones, so the clamped 1280 and 200 are what gets written.
  EXPECT_EQ(WrittenAttributes(), "fmMain Top=50 Left=100 Height=1280 Width=200 Open=0 Maximised=0;");

  // A window the system let grow past the desktop is stored within it.
  window.Place({10, 10, 5000, 90000});
  state.StateSave();
  EXPECT_EQ(state.Width, 3200);
  EXPECT_EQ(state.Height, 1280);
  EXPECT_EQ(log.Errors().size(), 4u);
}

// The record copies the window's maximised state only when the aspect is on and a window is in the
// slot. Otherwise the field keeps its value.
TEST_F(FormStateTest, TakeMaximisedFollowsTheWindowWithinTheAspects) {
  state.Maximised = true;
  state.TakeMaximised();
  EXPECT_FALSE(state.Maximised);
  window.Maximise();
  state.TakeMaximised();
  EXPECT_TRUE(state.Maximised);
  state.FormStateProps.Exclude(TFormStateProp::fppMaximised);
  state.Maximised = false;
  state.TakeMaximised();
  EXPECT_FALSE(state.Maximised);
  slot = nullptr;  // no window: nothing to take
  state.FormStateProps = TFormStateProps::All();
  EXPECT_NO_THROW(state.TakeMaximised());
  EXPECT_FALSE(state.Maximised);
}

// Without any monitor there is nothing to limit against.
TEST_F(FormStateTest, WithoutMonitorsNothingIsLimited) {
  // With no monitors there is no desktop box, so sizes of 100000 pass through unchanged.
  window.Monitors.clear();
  const test::TLogCapture log;
  SetState(5, 6, 100000, 100000);
  state.StateLoad();
  EXPECT_EQ(state.Height, 100000);
  EXPECT_EQ(window.Width(), 100000);
}

// Top -150 lies within the second monitor, which starts at -200. The check is against the
// monitors, not the primary alone.
TEST_F(FormStateTest, WindowOnASecondMonitorStays) {
  window.Monitors = {{0, 0, 1920, 1080}, {1920, -200, 1280, 1024}};
  SetState(-150, 2500, 300, 400);
  state.StateLoad();
  EXPECT_EQ(window.Top(), -150);
  EXPECT_EQ(window.Left(), 2500);
}

// A window that is not maximised clears a stored Maximised=true. Its rectangle is taken as {Left,
// Top, Width, Height}.
TEST_F(FormStateTest, SaveTakesPlacementOfANormalWindow) {
  window.Place({-5, 15, 222, 333});
  state.Maximised = true;
  state.StateSave();
  EXPECT_EQ(state.Left, -5);
  EXPECT_EQ(state.Top, 15);
  EXPECT_EQ(state.Width, 222);
  EXPECT_EQ(state.Height, 333);
  EXPECT_FALSE(state.Maximised);
}

// While maximised, save takes the window's position on the maximised monitor (1920,0). It keeps
// the stored size 300 by 400 rather than the monitor-filling size.
TEST_F(FormStateTest, SaveWhileMaximisedKeepsTheRestoredSize) {
  window.Monitors = {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
  window.Place({2000, 50, 640, 480});
  window.Maximise();
  SetState(1, 2, 300, 400);
  state.StateSave();
  EXPECT_TRUE(state.Maximised);
  EXPECT_EQ(state.Left, 1920);  // the maximised position
  EXPECT_EQ(state.Top, 0);
  EXPECT_EQ(state.Height, 300);
  EXPECT_EQ(state.Width, 400);

  // The next start: the stored placement, then maximised on that monitor.
  TFakeFormWindow next;
  next.Monitors = window.Monitors;
  // A new window in the same slot stands for the next start. Loading puts it on the monitor at
  // 1920 before maximising there.
  slot = &next;
  state.StateLoad();
  EXPECT_EQ(next.Calls, (std::vector<std::string>{"SetTop 0", "SetLeft 1920", "SetHeight 300", "SetWidth 400",
                                                  "Maximise"}));
  EXPECT_TRUE(next.Maximised());
  EXPECT_EQ(next.Left(), 1920);
}

// After Assign the record writes through the source's slot, so the element is named fmOther. Only
// Open is written because the copied aspects hold fppOpen alone.
TEST_F(FormStateTest, AssignCopiesEveryFieldAndTheWindowReference) {
  TFakeFormWindow other("fmOther");
  platform::TFormWindow* otherSlot = &other;
  TQelFormState source(&otherSlot);
  source.DefaultHeight = 1;
  source.DefaultLeft = 2;
  source.DefaultTop = 3;
  source.DefaultWidth = 4;
  source.FormStateProps = {TFormStateProp::fppOpen};
  source.Top = 5;
  source.Left = 6;
  source.Height = 7;
  source.Width = 8;
  source.Open = true;
  source.Maximised = true;
  state.Assign(source);
  EXPECT_EQ(state.DefaultHeight, 1);
  EXPECT_EQ(state.DefaultLeft, 2);
  EXPECT_EQ(state.DefaultTop, 3);
  EXPECT_EQ(state.DefaultWidth, 4);
  EXPECT_EQ(state.FormStateProps, TFormStateProps{TFormStateProp::fppOpen});
  EXPECT_EQ(state.Top, 5);
  EXPECT_EQ(state.Left, 6);
  EXPECT_EQ(state.Height, 7);
  EXPECT_EQ(state.Width, 8);
  EXPECT_TRUE(state.Open);
  EXPECT_TRUE(state.Maximised);
  EXPECT_EQ(WrittenAttributes(), "fmOther Open=-1;");
}

TEST_F(FormStateTest, TheWindowIsFetchedFromTheSlotOnEveryUse) {
  // An empty slot makes StateLoad and StateSave throw std::logic_error, while TakeMaximised just
  // returns. Filling the slot later is enough for the next write to use the new window.
  slot = nullptr;
  EXPECT_THROW(state.StateLoad(), std::logic_error);
  EXPECT_THROW(state.StateSave(), std::logic_error);
  TFakeFormWindow later("fmLater");
  slot = &later;
  EXPECT_EQ(WrittenAttributes().substr(0, 7), "fmLater");
}

}  // namespace
}  // namespace lumaren
