// The display's reading of received datagrams, driven with datagrams as
// bytes against the real node with a fake window, timers on a manual clock,
// the real preferences and the real log, in a temporary current directory.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "config/uPreferences.h"
#include "platform/Files.h"
#include "display/uDisplayNode.h"
#include "display/uMessageDispatch.h"
#include "protocol/uXMLHelpers.h"
#include "support/TFakeDisplayView.h"
#include "support/TFakeFormWindow.h"
#include "support/TLogCapture.h"
#include "support/TManualClock.h"
#include "support/TTempDir.h"

namespace lumaren {
namespace {

namespace fs = std::filesystem;

// The declaration every wrapped datagram starts with; it names UTF-8, so the byte-level failure
// cases below spell out their own declarations instead of using this one.
const std::string CON_Declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// A datagram: the declaration and a root holding inner.
std::string Wrap(const std::string& inner, const std::string& root = "VELOMARK") {
  // The root name is free. The "root of another name" case shows dispatch ignores it. For example,
  // Wrap("<Message Type=\"2\"/>") gives the declaration followed by <VELOMARK><Message
  // Type="2"/></VELOMARK>.
  return CON_Declaration + "<" + root + ">" + inner + "</" + root + ">";
}

// depth elements, each inside the one before.
std::string Nested(int depth) {
  // All openings come first and then all closings, so Nested(2) is "<a><a></a></a>". Depth 1000
  // checks that a deep tree without a message is ignored rather than failing.
  std::string s;
  for (int i = 0; i < depth; ++i) s += "<a>";
  for (int i = 0; i < depth; ++i) s += "</a>";
  return s;
}

std::string ReadFile(const fs::path& path) {
  // The file is read in binary so the copy can be compared byte for byte, including CR and BOM
  // bytes. A missing file leaves the stream failed, and the iterators then yield an empty string.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Everything the handler works on, made fresh: the log, a current directory
// of its own, the preferences (defaults) bound to a fake window, and the
// real node on timers of a manual clock, with its configuration and state
// folders under Home, writing its copy to "UDPRead.xml" in the state folder.
class TDispatchRig {
 public:
  TDispatchRig() {
    // The previous directory is saved before the switch so the destructor can return to it. Any
    // relative path the handler might use then lands in Cwd, which CopyPath cases inspect.
    FPrevious = fs::current_path();
    fs::current_path(Cwd.Path());
    // The preferences module is started on the address of Slot, which points at Window, and loaded
    // with defaults before the node exists. Every case therefore starts from the same values, such
    // as the name "Lumaren".
    PreferencesModuleStart(&Slot);
    Prefs->LoadDefaults();
    // The view is given the window's call list, so the view and the window share one record of
    // calls.
    View.Calls = &Window.Calls;
    // Home serves as both the configuration folder and the state folder. The node's timers come
    // from the manual clock, so time moves only when a test calls Advance.
    Node = std::make_unique<TDisplayNode>(View, platform::Utf8String(Home.Path()), platform::Utf8String(Home.Path()),
                                          Clock.Factory());
    // The node can only be handed to the view once it exists, so this wiring follows construction.
    View.Node = Node.get();
    // This counts whatever the log already holds, such as its header or entries written while the
    // node was built, so Sessions() returns only entries caused by the test.
    FSessionsBefore = Log.Sessions().size();
  }
  ~TDispatchRig() {
    // Teardown runs in reverse of setup: the node goes first while the preferences it was built
    // against still exist, and only then does the module end.
    Node.reset();
    PreferencesModuleEnd();
    std::error_code ignored;
    // The error_code overload keeps the destructor from throwing if the saved directory can no
    // longer be entered.
    fs::current_path(FPrevious, ignored);
  }
  // The destructor ends the preferences module and restores the directory; a copy would do both
  // twice.
  TDispatchRig(const TDispatchRig&) = delete;
  TDispatchRig& operator=(const TDispatchRig&) = delete;

  // Sender address and port are fixed; only the bytes vary between cases.
  void Send(const std::string& bytes) { Node->UDPRead({bytes, "10.77.0.9", 40000}); }
  // The copy of the last datagram lives in the node's state folder. Tests build the path the same
  // way so they never depend on the current directory.
  fs::path CopyPath() const { return platform::Utf8Path(Node->StatePath()) / "UDPRead.xml"; }

  // Session entries written since the rig was made (the log's header left out).
  std::vector<std::string> Sessions() const {
    const auto all = Log.Sessions();
    // The entries present at construction are skipped by offset. The log only grows, so this slice
    // always starts at the first entry the test caused.
    return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(FSessionsBefore), all.end());
  }
  std::vector<std::string> Errors() const { return Log.Errors(); }

  // Every piece of state a message can change, as text, so "nothing
  // changed" is one comparison with a readable difference.
  std::string State() const {
    // Draw count, line texts, style and colours, each timer's enabled flag, interval and next due
    // time, window and settings activity, the local node and the preferences are all folded into
    // one text. Two snapshots that differ anywhere then show up as one readable difference.
    std::ostringstream s;
    const TDisplayLineList& list = Node->DisplayLineList();
    s << "draws " << View.Draws.size() << "; lines";
    for (int i = 0; i < list.Count(); ++i) s << " [" << list.Items(i).Text() << "]";
    s << "; style " << static_cast<int>(list.DisplayStyle) << " bg " << list.BgColour << " fg " << list.FontColour
      << " font '" << list.FontName << "' expiry " << list.ExpiryMilliSecs << "\n";
    for (const auto* t : {Node->tmrExpiry.get(), Node->tmrFlash.get(), Node->tmrClose.get()}) {
      // The cast to a reference throws std::bad_cast rather than yielding null. The rig builds
      // every timer from Clock.Factory(), so each one is a manual timer.
      const auto& timer = dynamic_cast<const test::TManualThreadTimer&>(*t);
      s << "timer " << timer.Enabled() << "/" << timer.Interval() << "/" << timer.NextDue() << "\n";
    }
    s << "flash phase " << Node->FlashState() << "; states " << View.WindowStates.size() << "; window calls "
      << Window.Calls.size() << "; settings " << View.SettingsShown.size() << "; closes " << View.Closes << "\n";
    const TLocalDeviceNode& node = Node->LocalNode();
    s << "node '" << node.NodeName << "' " << node.Group << " " << node.Refresh << "\n";
    const TQelFormState& pos = Prefs->MainFormPos;
    s << "prefs '" << Prefs->NodeName() << "' " << Prefs->Group() << " '" << Prefs->FontName << "' "
      << Prefs->FontColour << " " << Prefs->BgColour << " pos " << pos.Top << "," << pos.Left << "," << pos.Height
      << "," << pos.Width << "\n";
    return s.str();
  }

  // The manual timer behind one of the node's timers.
  static const test::TManualThreadTimer& Manual(const std::unique_ptr<platform::TThreadTimer>& timer) {
    // Exposes NextDue(), which the platform timer interface does not offer. Tests use it to check
    // when a restart counted from.
    return dynamic_cast<const test::TManualThreadTimer&>(*timer);
  }

  // Members are built in this order, so the log capture exists before anything can log, and Window
  // exists before Slot takes its address.
  test::TLogCapture Log;
  test::TTempDir Cwd;
  test::TTempDir Home;
  test::TManualClock Clock;
  test::TFakeFormWindow Window;
  test::TFakeDisplayView View;
  // Holds the window as the preferences see it. Tests that restart the module or build a second
  // TPreferences pass &Slot, so they use the same window.
  platform::TFormWindow* Slot = &Window;
  std::unique_ptr<TDisplayNode> Node;

 private:
  fs::path FPrevious;
  std::size_t FSessionsBefore = 0;
};

// The empty expectation shared by the session, error and settings comparisons.
const std::vector<std::string> CON_NoEntries;
// The single error entry a datagram that cannot be read or applied leaves in the log.
const std::vector<std::string> CON_ReadError{"XML message read error"};

// ---- One outcome per datagram --------------------------------------------

struct TOutcomeCase {
  const char* Name;
  std::string Datagram;
  // An empty text means the case expects the datagram to leave no session entry and no change in
  // State().
  std::string Session;  // the one session entry; empty: none
  // When true, exactly the read error is expected in the error log and no session entry.
  bool Error = false;   // the one error entry instead
  // Null for cases whose only checks are the log entries and the unchanged state.
  std::function<void(TDispatchRig&)> Effect;  // checks the effect of an applied message
};

TEST(MessageDispatch, EachDatagramHasExactlyOneOutcome) {
  // The drawn form of a line centred on "Connected", as the view records it.
  const std::string connected = "|Connected|";
  const auto showsConnected = [&](TDispatchRig& r) {
    ASSERT_FALSE(r.View.Draws.empty());
    EXPECT_EQ(r.View.Draws.back().Lines, std::vector<std::string>{connected});
    // Shown content is given an expiry, so "Connected" does not stay on screen.
    EXPECT_TRUE(r.Node->tmrExpiry->Enabled());
  };
  // The expected entries show the device mapping: type 1 reads "N/A", 2 reads "Display", and 7,
  // "abc" or no device read "Undefined". The message element may come before or after the device,
  // and a type with leading blanks still parses. Types 0, 1, 5, 9 and -1 are ignored without an
  // entry.
  const std::vector<TOutcomeCase> cases = {
      {"acknowledge without a device", Wrap(R"(<Message Type="2"/>)"),
       "Acknowledge message received from Undefined", false, showsConnected},
      {"acknowledge from any device", Wrap(R"(<Message Type="2"/><Device Type="1"/>)"),
       "Acknowledge message received from N/A", false, showsConnected},
      {"root of another name", Wrap(R"(<Message Type="2"/><Device Type="2"/>)", "Elsewhere"),
       "Acknowledge message received from Display", false, showsConnected},
      {"device before the message", Wrap(R"(<Device Type="2"/><Message Type="2"/>)"),
       "Acknowledge message received from Display", false, showsConnected},
      {"shutdown from a display", Wrap(R"(<Message Type="3"/><Device Type="2"/>)"),
       "Shutdown message received from Display", false,
       [](TDispatchRig& r) {
         // The Shutdown arms the close timer. The window closes only when 100 ms have passed:
         // after 99 ms nothing has happened, and the next millisecond brings one close.
         EXPECT_TRUE(r.Node->tmrClose->Enabled());
         r.Clock.Advance(99);
         EXPECT_EQ(r.View.Closes, 0);
         r.Clock.Advance(1);
         EXPECT_EQ(r.View.Closes, 1);
       }},
      {"params set from device type 7", Wrap(R"(<Message Type="4"/><Device Type="7"/><Node Group="9"/>)"),
       "Params Set message received from Undefined", false,
       [](TDispatchRig&) { EXPECT_EQ(Prefs->Group(), 9); }},
      {"display data, device type not a number",
       Wrap(R"(<Message Type="6"/><Device Type="abc"/><Display><Line Centre="Hi"/></Display>)"),
       "Display data message received from Undefined", false,
       [](TDispatchRig& r) {
         ASSERT_EQ(r.Node->DisplayLineList().Count(), 1);
         EXPECT_EQ(r.Node->DisplayLineList().Items(0).TextCentre, "Hi");
       }},
      {"message type with blanks before it", Wrap(R"(<Message Type=" 3"/>)"),
       "Shutdown message received from Undefined", false, nullptr},
      // Ignored: no effect and no entry.
      {"no message element", Wrap(R"(<Device Type="2"/><Display><Line Centre="X"/></Display>)"), "", false, nullptr},
      {"message not a child of the root", Wrap(R"(<Inner><Message Type="2"/></Inner>)"), "", false, nullptr},
      {"message in other letter case", Wrap(R"(<message Type="2"/>)"), "", false, nullptr},
      {"type absent", Wrap(R"(<Message/>)"), "", false, nullptr},
      {"type abc", Wrap(R"(<Message Type="abc"/>)"), "", false, nullptr},
      {"type 9", Wrap(R"(<Message Type="9"/>)"), "", false, nullptr},
      {"type -1", Wrap(R"(<Message Type="-1"/>)"), "", false, nullptr},
      {"type 0", Wrap(R"(<Message Type="0"/>)"), "", false, nullptr},
      {"type 1, an announcement", Wrap(R"(<Message Type="1"/><Device Type="2"/><Node Name="Other"/>)"), "", false,
       nullptr},
      {"type 5", Wrap(R"(<Message Type="5"/><Node Name="Other"/>)"), "", false, nullptr},
      {"deeply nested, no message", Wrap(Nested(1000)), "", false, nullptr},
      // Failures: the error entry and nothing else.
      {"empty datagram", "", "", true, nullptr},
      {"text that is not XML", "hello display", "", true, nullptr},
      {"not well-formed", Wrap(R"(<Message Type="2">)"), "", true, nullptr},
      {"two roots", Wrap(R"(<Message Type="2"/>)") + "<VELOMARK/>", "", true, nullptr},
      {"bytes that are not UTF-8 despite the declaration",
       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><VELOMARK><Message Type=\"2\"/>"
       "<Device Name=\"Caf\xE9\"/></VELOMARK>",
       "", true, nullptr},
      {"UTF-16 text", std::string("\xFF\xFE<\0V\0/\0>\0", 10), "", true, nullptr},
      {"an undeclared entity", Wrap(R"(<Message Type="2"/><Device Type="&x;"/>)"), "", true, nullptr},
      // References to characters XML cannot carry are refused like the raw
      // characters, and an attribute given twice makes no well-formed XML.
      {"reference to a control character", Wrap(R"(<Message Type="2"/><Device Type="2" Name="&#1;"/>)"), "",
       true, nullptr},
      {"reference to ESC in hex", Wrap(R"(<Message Type="4"/><Node Name="A&#x1B;B"/>)"), "", true, nullptr},
      {"reference to a surrogate", Wrap(R"(<Message Type="4"/><Node Name="&#xD800;"/>)"), "", true, nullptr},
      {"reference to a surrogate in decimal", Wrap(R"(<Message Type="2"/><Device Name="&#57343;"/>)"), "", true,
       nullptr},
      {"message type given twice", Wrap(R"(<Message Type="2" Type="3"/>)"), "", true, nullptr},
      {"duplicate attribute in a payload", Wrap(R"(<Message Type="4"/><Node Name="A" Group="1" Name="B"/>)"), "",
       true, nullptr},
  };
  // Each case gets a fresh rig, so no case sees timers, preferences or log entries left by
  // another.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TDispatchRig rig;
    // The snapshot is taken before sending, so ignored and failed datagrams can be shown to change
    // nothing at all.
    const std::string before = rig.State();
    rig.Send(c.Datagram);
    const auto sessions = rig.Sessions();
    const auto errors = rig.Errors();
    EXPECT_EQ(sessions, c.Session.empty() ? CON_NoEntries : std::vector<std::string>{c.Session});
    EXPECT_EQ(errors, c.Error ? CON_ReadError : CON_NoEntries);
    // Only cases with no session entry must leave the state alone; applied messages change it by
    // design, and their Effect checks how.
    if (c.Session.empty()) {
      EXPECT_EQ(rig.State(), before);
    }
    // Effect runs after the log checks, so any clock advancing it does cannot disturb them.
    if (c.Effect) c.Effect(rig);
  }
}

// ---- DisplayData ----------------------------------------------------------

TEST(MessageDispatch, DisplayDataWithoutDisplayOnlyLogs) {
  TDispatchRig rig;
  // Content with a 5000 ms expiry and a flashing style leaves both timers running. Advancing 1200
  // ms puts them mid-interval, so a later restart would show up as a changed due time.
  rig.Send(Wrap(R"(<Message Type="6"/><Display Expiry="5000" DisplayStyle="1"><Line Left="L" Centre="C"/></Display>)"));
  rig.Clock.Advance(1200);
  const std::string before = rig.State();
  // A display-data message without a Display element is still logged with its device, but it must
  // not touch content, timers or due times.
  rig.Send(Wrap(R"(<Message Type="6"/><Device Type="2"/><Other/>)"));
  EXPECT_EQ(rig.State(), before);
  EXPECT_EQ(rig.Sessions(), (std::vector<std::string>{"Display data message received from Undefined",
                                                       "Display data message received from Display"}));
  EXPECT_EQ(rig.Errors(), CON_NoEntries);
}

TEST(MessageDispatch, ExpiryCountsFromTheLatestContent) {
  TDispatchRig rig;
  // The first content arrives at time 0 and would expire at 5000.
  rig.Send(Wrap(R"(<Message Type="6"/><Display Expiry="5000"><Line Centre="First"/></Display>)"));
  rig.Clock.Advance(2000);
  // Sent at time 2000, the new content restarts the expiry from now: 2000 + 5000 = 7000.
  rig.Send(Wrap(R"(<Message Type="6"/><Display Expiry="5000"><Line Centre="Second"/></Display>)"));
  EXPECT_EQ(rig.Manual(rig.Node->tmrExpiry).NextDue(), 7000);
  rig.Clock.Advance(4999);  // past the first message's five seconds
  // At 6999 the first message's time has passed, yet the second's content is still shown.
  ASSERT_EQ(rig.Node->DisplayLineList().Count(), 1);
  EXPECT_EQ(rig.Node->DisplayLineList().Items(0).TextCentre, "Second");
  // At exactly 7000 the content expires. The list empties, the expiry timer stops, and an empty
  // draw clears the screen.
  rig.Clock.Advance(1);
  EXPECT_EQ(rig.Node->DisplayLineList().Count(), 0);
  EXPECT_FALSE(rig.Node->tmrExpiry->Enabled());
  EXPECT_TRUE(rig.View.Draws.back().Lines.empty());
}

TEST(MessageDispatch, ContentWithoutExpiryStays) {
  TDispatchRig rig;
  rig.Send(Wrap(R"(<Message Type="6"/><Display Expiry="1000"><Line Centre="Short"/></Display>)"));
  // Content with no Expiry attribute stops the expiry timer that the earlier content started.
  rig.Send(Wrap(R"(<Message Type="6"/><Display><Line Centre="Long"/></Display>)"));
  EXPECT_FALSE(rig.Node->tmrExpiry->Enabled());
  // A full minute passes without the content being cleared.
  rig.Clock.Advance(60000);
  ASSERT_EQ(rig.Node->DisplayLineList().Count(), 1);
  EXPECT_EQ(rig.Node->DisplayLineList().Items(0).TextCentre, "Long");
}

TEST(MessageDispatch, FlashTimerFollowsTheStyleAndKeepsItsRhythm) {
  TDispatchRig rig;
  // A flashing style turns the flash timer on. The ticks below show it runs on 500 ms.
  rig.Send(Wrap(R"(<Message Type="6"/><Display DisplayStyle="1"><Line Centre="Blink"/></Display>)"));
  EXPECT_TRUE(rig.Node->tmrFlash->Enabled());
  // At 700 the single tick at 500 has turned the flash phase on.
  rig.Clock.Advance(700);  // one tick at 500, the next due at 1000
  EXPECT_TRUE(rig.Node->FlashState());
  // Switching from one flashing style to another keeps the timer's rhythm: the tick due at 1000 is
  // not pushed back to 1200.
  rig.Send(Wrap(R"(<Message Type="6"/><Display DisplayStyle="2"><Line Centre="Alternate"/></Display>)"));
  EXPECT_EQ(rig.Manual(rig.Node->tmrFlash).NextDue(), 1000);
  EXPECT_TRUE(rig.View.Draws.back().FlashState) << "the phase is not reset by new content";
  // A steady style stops the flash timer. Five seconds later no draw has been added, so nothing
  // still ticks.
  rig.Send(Wrap(R"(<Message Type="6"/><Display DisplayStyle="0"><Line Centre="Steady"/></Display>)"));
  EXPECT_FALSE(rig.Node->tmrFlash->Enabled());
  const auto draws = rig.View.Draws.size();
  rig.Clock.Advance(5000);
  EXPECT_EQ(rig.View.Draws.size(), draws);
}

TEST(MessageDispatch, NegativeExpiryShowsTheContentAndReportsAnError) {
  TDispatchRig rig;
  // Sets up running expiry and flash timers so the reaction to a bad expiry can be seen on both.
  rig.Send(Wrap(R"(<Message Type="6"/><Display Expiry="5000" DisplayStyle="1"><Line Centre="Old"/></Display>)"));
  rig.Clock.Advance(200);
  const auto sessions = rig.Sessions();
  // The expiry of -5 is refused after the lines are taken. The new content is drawn, but the
  // message counts as an error and writes no session entry.
  rig.Send(Wrap(R"(<Message Type="6"/><Display Expiry="-5" DisplayStyle="0"><Line Centre="New"/></Display>)"));
  ASSERT_FALSE(rig.View.Draws.empty());
  EXPECT_EQ(rig.View.Draws.back().Lines, std::vector<std::string>{"|New|"});
  EXPECT_EQ(rig.Errors(), CON_ReadError);
  // The earlier session entry for "Old" is captured first, so this shows the bad message added
  // none.
  EXPECT_EQ(rig.Sessions(), sessions);
  // The bad expiry stops the expiry timer, and the steady style it carried never reaches the flash
  // timer. Its next tick stays at 500, counted from the first message.
  EXPECT_FALSE(rig.Node->tmrExpiry->Enabled());
  EXPECT_TRUE(rig.Node->tmrFlash->Enabled()) << "the flash timer keeps its earlier state";
  EXPECT_EQ(rig.Manual(rig.Node->tmrFlash).NextDue(), 500);
  rig.Clock.Advance(10000);
  ASSERT_EQ(rig.Node->DisplayLineList().Count(), 1) << "the content does not expire";
  EXPECT_EQ(rig.Node->DisplayLineList().Items(0).TextCentre, "New");
}

// ---- Acknowledge ----------------------------------------------------------

TEST(MessageDispatch, AcknowledgeOverBlinkingContentShowsConnectedForASecond) {
  TDispatchRig rig;
  // Blinking content with its own font and colours is shown first, so the acknowledge can be seen
  // to replace all of it.
  rig.Send(Wrap(R"(<Message Type="6"/><Display DisplayStyle="1">)"
                R"(<Font Name="Arial" BGColour="0000FF" FontColour="00FF00"/><Line Centre="Blink"/></Display>)"));
  // After one 500 ms tick the flash phase is on, the state the acknowledge arrives in.
  rig.Clock.Advance(500);
  ASSERT_TRUE(rig.Node->FlashState());
  rig.Send(Wrap(R"(<Message Type="2"/><Device Type="1"/>)"));
  const test::TDrawnContent& shown = rig.View.Draws.back();
  // "Connected" is drawn steady with no colours and no font name, regardless of the content it
  // replaces.
  EXPECT_EQ(shown.Lines, std::vector<std::string>{"|Connected|"});
  EXPECT_EQ(shown.Style, TDisplayStyle::dsSteady);
  EXPECT_EQ(shown.BgColour, clNone);
  EXPECT_EQ(shown.FontColour, clNone);
  EXPECT_EQ(shown.FontName, "");
  EXPECT_TRUE(rig.Node->tmrExpiry->Enabled());
  EXPECT_EQ(rig.Node->tmrExpiry->Interval(), 1000);
  // The one-second expiry counts from the acknowledge at 500: 500 + 1000 = 1500.
  EXPECT_EQ(rig.Manual(rig.Node->tmrExpiry).NextDue(), 1500);
  // The flash timer is not stopped here; the expiry at 1500 stops it when it clears the content.
  EXPECT_TRUE(rig.Node->tmrFlash->Enabled()) << "left to the expiry to stop";
  rig.Clock.Advance(1000);
  EXPECT_EQ(rig.Node->DisplayLineList().Count(), 0);
  EXPECT_TRUE(rig.View.Draws.back().Lines.empty());
  EXPECT_FALSE(rig.Node->tmrExpiry->Enabled());
  EXPECT_FALSE(rig.Node->tmrFlash->Enabled());
}

TEST(MessageDispatch, AcknowledgeKeepsARunningOneSecondExpiry) {
  TDispatchRig rig;
  // The first acknowledge at time 0 starts a one-second expiry due at 1000.
  rig.Send(Wrap(R"(<Message Type="2"/>)"));
  rig.Clock.Advance(600);
  // A second acknowledge at 600 finds a one-second expiry already running and leaves it due at
  // 1000 instead of moving it to 1600.
  rig.Send(Wrap(R"(<Message Type="2"/>)"));
  EXPECT_EQ(rig.Manual(rig.Node->tmrExpiry).NextDue(), 1000);
  // A running expiry of another length starts a new second.
  rig.Send(Wrap(R"(<Message Type="6"/><Display Expiry="5000"><Line Centre="X"/></Display>)"));
  rig.Clock.Advance(100);
  // The running expiry is now 5000 ms (due 5600), not one second. The acknowledge at 700 therefore
  // restarts it: 700 + 1000 = 1700.
  rig.Send(Wrap(R"(<Message Type="2"/>)"));
  EXPECT_EQ(rig.Manual(rig.Node->tmrExpiry).NextDue(), 1700);
}

// ---- ParamsSet: node ------------------------------------------------------

struct TNodeCase {
  const char* Name;
  std::string NodeElement;
  // What the preferences report afterwards. Cases without a Name attribute expect the default
  // name, "Lumaren".
  std::string PrefsName;
  // Cases without a Group attribute expect the default group, 1.
  std::int32_t PrefsGroup;
};

TEST(MessageDispatch, ParamsSetNodeGoesThroughThePreferences) {
  // Per the expectations: names are trimmed at both ends, and a blank name gives the listed value.
  // The text "&#xD;" that survives XML decoding becomes CR LF. Groups above 255 clamp to 255, text
  // that is not a number reads as 0, and "$0A" is read as hex, giving 10.
  const std::vector<TNodeCase> cases = {
      {"name trimmed", R"(<Node Name="  Stage Left  "/>)", "Stage Left", 1},
      {"blank name", R"(<Node Name="   "/>)", "Tivora", 1},
      {"line breaks decoded", R"(<Node Name="A&amp;#xD;B"/>)", "A\r\nB", 1},
      {"group clamped", R"(<Node Group="300"/>)", "Lumaren", 255},
      {"group not a number", R"(<Node Group="two"/>)", "Lumaren", 0},
      {"both", R"(<Node Name="Hall" Group="$0A"/>)", "Hall", 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TDispatchRig rig;
    // Only the node element follows the message, so any redraw would have to come from it.
    rig.Send(Wrap(R"(<Message Type="4"/>)" + c.NodeElement));
    EXPECT_EQ(Prefs->NodeName(), c.PrefsName);
    EXPECT_EQ(Prefs->Group(), c.PrefsGroup);
    // Any node element with attributes marks the local node for refresh. The test further down
    // shows an element without attributes does not.
    EXPECT_TRUE(rig.Node->LocalNode().Refresh);
    // The local node's fields are compared only for attributes the element carried. It then holds
    // what the preferences stored, after trimming, clamping and decoding.
    if (c.NodeElement.find("Name") != std::string::npos) {
      EXPECT_EQ(rig.Node->LocalNode().NodeName, c.PrefsName);
    }
    if (c.NodeElement.find("Group") != std::string::npos) {
      EXPECT_EQ(rig.Node->LocalNode().Group, c.PrefsGroup);
    }
    EXPECT_TRUE(rig.View.Draws.empty()) << "a node element alone does not redraw";
    EXPECT_EQ(rig.Sessions(), std::vector<std::string>{"Params Set message received from Undefined"});
  }
}

// TAB, CR, LF and other control characters XML carries (DEL, U+0085) may
// stand inside a node name. They are kept as received (only the ends are
// trimmed) and travel in the announcement and the preferences file unchanged.
TEST(MessageDispatch, NodeNameWithControlCharactersIsKeptAndAnnounced) {
  TDispatchRig rig;
  // A leading TAB and a trailing LF and DEL surround the name. Trimming removes these and keeps
  // every control character inside.
  rig.Send(Wrap(R"(<Message Type="4"/><Node Name="&#9;A&#9;B&#xD;&#xA;C&#xD;D&#x7F;E&#x85;F&#xA;&#x7F;"/>)"));
  // U+0085 is stored as its UTF-8 bytes C2 85. The literal is split after \x7F because a hex
  // escape would otherwise swallow the following "E" as another digit.
  const std::string stored = "A\tB\r\nC\rD\x7F" "E\xC2\x85" "F";
  EXPECT_EQ(Prefs->NodeName(), stored);
  EXPECT_EQ(rig.Node->LocalNode().NodeName, stored);
  EXPECT_EQ(rig.Errors(), CON_NoEntries);

  // The announcement built from the stored name must parse back, control characters and all, to
  // the same name.
  const std::string announcement = rig.Node->LocalNode().BuildAnnouncement();
  pugi::xml_document doc;
  ASSERT_NO_THROW(LoadXMLText(doc, announcement)) << announcement;
  EXPECT_EQ(GetXMLAtt(FindXMLChild(doc.document_element(), "Node"), "Name", "?"), stored);

  // The file name is set to Home so the save cannot touch the real user's preferences.
  Prefs->FileName = platform::Utf8String(rig.Home / CON_PreferencesFileName);
  ASSERT_TRUE(Prefs->Save());
  // A second preferences object loads the saved file independently, so the comparison reads what
  // was written rather than what was held in memory.
  TPreferences reloaded(&rig.Slot);
  reloaded.FileName = Prefs->FileName;
  reloaded.Load();
  EXPECT_EQ(reloaded.NodeName(), stored);
}

TEST(MessageDispatch, NodeWithoutAttributesLeavesTheNodeAlone) {
  TDispatchRig rig;
  // A Node element with no attributes changes nothing: there is no refresh, the local node stays
  // unnamed, and the preferences keep the default.
  rig.Send(Wrap(R"(<Message Type="4"/><Node/>)"));
  EXPECT_FALSE(rig.Node->LocalNode().Refresh);
  EXPECT_EQ(rig.Node->LocalNode().NodeName, "");
  EXPECT_EQ(Prefs->NodeName(), "Lumaren");
}

// ---- ParamsSet: font ------------------------------------------------------

struct TFontCase {
  const char* Name;
  std::string Attributes;
  // Expected values after the message. Absent attributes leave the kept values set before sending.
  std::string FontName;
  TColor FontColour;
  TColor BgColour;
};

TEST(MessageDispatch, ParamsSetFontSetsThePreferencesAndRedraws) {
  const std::string keptName = "Kept Sans";
  const TColor keptFont = 0x123456, keptBg = 0x654321;
  // FontColour wins over TextColour even when it cannot be parsed, which gives white. An
  // unparsable BackgroundColour gives black. Colours are read as integers, with "$" marking hex,
  // so six hex digits alone are not a colour.
  const std::vector<TFontCase> cases = {
      {"no attributes", "", keptName, keptFont, keptBg},
      {"name", R"(Name="Liberation Serif")", "Liberation Serif", keptFont, keptBg},
      {"FontColour", R"(FontColour="255")", keptName, 255, keptBg},
      {"TextColour", R"(TextColour="65280")", keptName, 65280, keptBg},
      {"FontColour wins over TextColour", R"(TextColour="65280" FontColour="255")", keptName, 255, keptBg},
      {"FontColour unparsable is white", R"(FontColour="red" TextColour="255")", keptName, 0xFFFFFF, keptBg},
      {"TextColour unparsable is white", R"(TextColour="")", keptName, 0xFFFFFF, keptBg},
      {"background as an integer", R"(BackgroundColour="$FF0000")", keptName, keptFont, 0xFF0000},
      {"background unparsable is black", R"(BackgroundColour="0000FF")", keptName, keptFont, 0},
      {"six-digit colour text is not read as hex", R"(FontColour="00FF00")", keptName, 0xFFFFFF, keptBg},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TDispatchRig rig;
    // Values that no default would produce are set first, so a case can tell "left alone" from
    // "reset".
    Prefs->FontName = keptName;
    Prefs->FontColour = keptFont;
    Prefs->BgColour = keptBg;
    rig.Send(Wrap(R"(<Message Type="4"/><Font )" + c.Attributes + "/>"));
    EXPECT_EQ(Prefs->FontName, c.FontName);
    EXPECT_EQ(Prefs->FontColour, c.FontColour);
    EXPECT_EQ(Prefs->BgColour, c.BgColour);
    // Every Font element causes exactly one redraw, even one with no attributes.
    EXPECT_EQ(rig.View.Draws.size(), 1u);
    EXPECT_EQ(rig.Sessions(), std::vector<std::string>{"Params Set message received from Undefined"});
  }
}

// ---- ParamsSet: window ----------------------------------------------------

struct TWindowCase {
  const char* Name;
  std::string Attributes;
  // Recorded by the window as it is driven. A State attribute adds a WindowState call first. The
  // four placement setters always follow in this order, and Maximise and any corrections come
  // after them.
  std::vector<std::string> Calls;  // on the window, in order
  // Read in Left, Top, Width, Height order, as the comparisons below take it.
  test::TFakeRect Restored;        // where the window stands afterwards
  // Expected error entries; empty when the values fit on the screens.
  std::vector<std::string> Errors = {};
};

TEST(MessageDispatch, ParamsSetWindowAppliesTheWholeStoredPlacement) {
  // Attributes that are absent fall back to the stored placement 10, 20, 300, 400. State 5 and
  // unparsable states give WindowState 0. Unparsable or out-of-range values give Top and Left 0
  // and Height and Width 100, and "1e3" counts as unparsable. Sizes beyond the desktop are cut to
  // 1920 by 1080, each with an error entry.
  const std::vector<TWindowCase> cases = {
      {"state 5 is normal, then the stored placement", R"(State="5")",
       {"WindowState 0", "SetTop 10", "SetLeft 20", "SetHeight 300", "SetWidth 400"},
       {20, 10, 400, 300}},
      {"only the width", R"(Width="640")",
       {"SetTop 10", "SetLeft 20", "SetHeight 300", "SetWidth 640"},
       {20, 10, 640, 300}},
      // State 2 is stored, so the placement maximises as well.
      {"maximised", R"(State="2" Top="1" Left="2" Height="303" Width="404")",
       {"WindowState 2", "SetTop 1", "SetLeft 2", "SetHeight 303", "SetWidth 404", "Maximise"},
       {2, 1, 404, 303}},
      {"unparsable values", R"(State="x" Top="x" Left="" Height="tall" Width="1e3")",
       {"WindowState 0", "SetTop 0", "SetLeft 0", "SetHeight 100", "SetWidth 100"},
       {0, 0, 100, 100}},
      {"beyond 32 bits is unparsable", R"(Left="-2147483649" Width="4294967296")",
       {"SetTop 10", "SetLeft 0", "SetHeight 300", "SetWidth 100"},
       {0, 10, 100, 300}},
      // The width is kept to the desktop's; off every monitor, the placement
      // moves the window to the top left corner.
      {"extreme values", R"(Top="-2147483648" Width="2147483647")",
       {"SetTop -2147483648", "SetLeft 20", "SetHeight 300", "SetWidth 1920", "SetTop 0", "SetLeft 0"},
       {0, 0, 1920, 300},
       {"Window Width 2147483647 is beyond what the screens show; 1920 used",
        "Window at Top -2147483648, Left 20 is on no screen; Top 0, Left 0 used"}},
      {"a huge window", R"(Height="100000" Width="100000")",
       {"SetTop 10", "SetLeft 20", "SetHeight 1080", "SetWidth 1920"},
       {20, 10, 1920, 1080},
       {"Window Height 100000 is beyond what the screens show; 1080 used",
        "Window Width 100000 is beyond what the screens show; 1920 used"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TDispatchRig rig;
    TQelFormState& pos = Prefs->MainFormPos;
    pos.Top = 10;
    pos.Left = 20;
    pos.Height = 300;
    pos.Width = 400;
    pos.Maximised = false;
    // The window stands somewhere unlike the stored placement, so the restored rectangle shows the
    // placement was applied.
    rig.Window.Place({500, 500, 800, 600});
    rig.Send(Wrap(R"(<Message Type="4"/><Window )" + c.Attributes + "/>"));
    EXPECT_EQ(rig.Window.Calls, c.Calls);
    const test::TFakeRect& r = rig.Window.Restored();
    EXPECT_EQ(r.Left, c.Restored.Left);
    EXPECT_EQ(r.Top, c.Restored.Top);
    EXPECT_EQ(r.Width, c.Restored.Width);
    EXPECT_EQ(r.Height, c.Restored.Height);
    // One redraw follows a window change, whether or not corrections were needed.
    EXPECT_EQ(rig.View.Draws.size(), 1u);
    EXPECT_EQ(rig.Sessions(), std::vector<std::string>{"Params Set message received from Undefined"});
    EXPECT_EQ(rig.Errors(), c.Errors);
    // What was used is what the placement holds, and saves.
    EXPECT_EQ(Prefs->MainFormPos.Width, c.Restored.Width);
    EXPECT_EQ(Prefs->MainFormPos.Height, c.Restored.Height);
  }
}

// "State" sets the stored maximised flag that the placement then applies:
// a controller can take a maximised node out of it, and put it back.
TEST(MessageDispatch, ParamsSetStateDecidesTheStoredMaximisedFlag) {
  struct TCase {
    const char* Attributes;
    bool StoredBefore;
    bool WindowMaximised;  // the window's state when the message arrives
    bool StoredAfter;
    bool MaximiseCalled;
  };
  // States 0 and 2 decide the flag outright. Otherwise the flag follows whether the window is
  // maximised when the message arrives, not what was stored. Maximise is called exactly when the
  // flag ends up true.
  const TCase cases[] = {
      {R"(State="0")", true, true, false, false},  // un-maximise
      {R"(State="0" Width="640")", true, true, false, false},
      {R"(State="2")", false, false, true, true},
      {R"(State="1")", true, true, true, true},  // minimised says nothing of it
      {R"(State="1")", false, false, false, false},
      {R"(Width="640")", true, true, true, true},  // no State: a maximised window stays so
      // The user restored the window since the placement was stored.
      {R"(Width="640")", true, false, false, false},
      {R"(State="1")", true, false, false, false},
      // The user maximised it.
      {R"(Width="640")", false, true, true, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Attributes) + (c.StoredBefore ? ", stored maximised" : ", stored normal") +
                 (c.WindowMaximised ? ", window maximised" : ", window normal"));
    TDispatchRig rig;
    Prefs->MainFormPos.Maximised = c.StoredBefore;
    // The fake window records this Maximise too, so the calls are cleared afterwards and only the
    // message's own calls are counted.
    if (c.WindowMaximised) rig.Window.Maximise();
    rig.Window.Calls.clear();
    rig.Send(Wrap(R"(<Message Type="4"/><Window )" + std::string(c.Attributes) + "/>"));
    EXPECT_EQ(Prefs->MainFormPos.Maximised, c.StoredAfter);
    const bool maximised = std::find(rig.Window.Calls.begin(), rig.Window.Calls.end(), "Maximise") != rig.Window.Calls.end();
    EXPECT_EQ(maximised, c.MaximiseCalled);
  }
}

TEST(MessageDispatch, ParamsSetAppliesEverythingInOneMessage) {
  TDispatchRig rig;
  // The Window, Font and Node sections, plus a device of type 1, all arrive in one datagram.
  rig.Send(Wrap(R"(<Message Type="4"/><Device Type="1"/><Window Width="500"/><Font Name="Serif"/>)"
                R"(<Node Name="Hall" Group="3"/>)"));
  EXPECT_EQ(Prefs->NodeName(), "Hall");
  EXPECT_EQ(Prefs->Group(), 3);
  EXPECT_EQ(Prefs->FontName, "Serif");
  EXPECT_EQ(rig.Window.Restored().Width, 500);
  // Font and window changes share a single redraw, and the node change adds none.
  EXPECT_EQ(rig.View.Draws.size(), 1u) << "one redraw for font and window together";
  EXPECT_EQ(rig.Sessions(), std::vector<std::string>{"Params Set message received from N/A"});
}

TEST(MessageDispatch, OpenSettingsDialogShowsTheNewValues) {
  for (const bool open : {true, false}) {
    SCOPED_TRACE(open ? "dialog open" : "dialog closed");
    TDispatchRig rig;
    rig.View.SettingsOpen = open;
    // Only an open settings dialog is told the new name.
    rig.Send(Wrap(R"(<Message Type="4"/><Node Name="Renamed"/>)"));
    EXPECT_EQ(rig.View.SettingsShown, open ? std::vector<std::string>{"Renamed"} : CON_NoEntries);
    // Display data and an acknowledge follow. Neither may refresh the dialog, so the count stays
    // where the Params Set left it.
    rig.Send(Wrap(R"(<Message Type="6"/><Display/>)"));
    rig.Send(Wrap(R"(<Message Type="2"/>)"));
    EXPECT_EQ(rig.View.SettingsShown.size(), open ? 1u : 0u) << "only a parameter change refreshes it";
  }
}

TEST(MessageDispatch, WithoutThePreferencesParamsSetIsAnError) {
  TDispatchRig rig;
  // With the module ended, a Params Set cannot be applied. It becomes a read error without a
  // session entry.
  PreferencesModuleEnd();
  rig.Send(Wrap(R"(<Message Type="4"/><Node Name="X"/>)"));
  EXPECT_EQ(rig.Errors(), CON_ReadError);
  EXPECT_EQ(rig.Sessions(), CON_NoEntries);
  // The module is restarted so the rig's destructor ends a live module, as it does in every other
  // test.
  PreferencesModuleStart(&rig.Slot);
}

// ---- The copy of the last message -----------------------------------------

TEST(MessageDispatch, CopyHoldsExactlyTheReceivedBytes) {
  TDispatchRig rig;
  const fs::path copy = rig.CopyPath();
  // The datagrams differ in length and format: a longer one first, then shorter ones with another
  // declaration, odd spacing, or a BOM and no message. A stale tail from a longer copy would show
  // up in the comparison.
  const std::vector<std::string> datagrams = {
      Wrap(R"(<Message Type="6"/><Display><Line Centre="A rather long line of text"/></Display>)"),
      // Shorter, with a different declaration and odd spacing: kept as sent.
      "<?xml version='1.0' encoding='ISO-8859-1'?>\n<R  ><Message Type=\"0\"\t/></R>",
      // Parsed but without a message: still the last message received.
      "\xEF\xBB\xBF<R/>",
      Wrap(R"(<Message Type="2"/>)"),
  };
  for (const auto& d : datagrams) {
    SCOPED_TRACE(d);
    // Each datagram that parses replaces the whole copy, whether or not it holds a message the
    // node acts on.
    rig.Send(d);
    EXPECT_EQ(ReadFile(copy), d);
  }
  // Text that does not parse leaves the previous copy in place.
  rig.Send("not XML");
  EXPECT_EQ(ReadFile(copy), datagrams.back()) << "a datagram that does not parse is not kept";
  EXPECT_FALSE(fs::exists(rig.Cwd / "UDPRead.xml")) << "the current directory plays no part";
}

TEST(MessageDispatch, CopyRemovedMeanwhileIsMadeAgain) {
  TDispatchRig rig;
  const fs::path copy = rig.CopyPath();
  // The first datagram creates the copy; it is then deleted behind the node's back.
  rig.Send(Wrap(R"(<Message Type="0"/>)"));
  fs::remove(copy);
  const std::string second = Wrap(R"(<Message Type="1"/>)");
  // The next datagram writes the copy again, with no error expected from the missing file.
  rig.Send(second);
  EXPECT_EQ(ReadFile(copy), second);
}

// What may stand where the copy should be. Each keeps the copy out, costs
// one error entry naming the file and the reason however many datagrams
// come, and stops no message; once it is gone the copy is kept again, and
// a new failure is reported again.
struct TCopyObstacle {
  const char* Name;
  // Puts the obstacle where the copy belongs. The second path is a separate file in Home that a
  // link may point to.
  std::function<void(const fs::path& copy, const fs::path& elsewhere)> Place;
  // A piece of text the error entry must contain, naming why the copy was refused.
  const char* Reason;  // part of the error entry
};

// Built at file scope; the folder is the only obstacle on every platform.
const TCopyObstacle CON_CopyObstacles[] = {
    {"folder", [](const fs::path& copy, const fs::path&) { fs::create_directory(copy); }, "directory"},
#ifndef _WIN32
    // A link would send the sender's bytes into a file of someone's choosing.
    {"link to a file",
     [](const fs::path& copy, const fs::path& elsewhere) {
       // Known contents in the link's target let the test see whether the copy was written through
       // the link.
       std::ofstream(elsewhere) << "precious";
       fs::create_symlink(elsewhere, copy);
     },
     "symbolic links"},
    // A FIFO would hold the node in open() for good.
    {"FIFO", [](const fs::path& copy, const fs::path&) { ASSERT_EQ(::mkfifo(copy.c_str(), 0600), 0); },
     "not a regular file"},
#endif
};

TEST(MessageDispatch, CopyThatCannotBeKeptIsReportedOnceAndStopsNoMessage) {
  for (const TCopyObstacle& obstacle : CON_CopyObstacles) {
    SCOPED_TRACE(obstacle.Name);
    TDispatchRig rig;
    const fs::path copy = rig.CopyPath();
    const fs::path elsewhere = rig.Home / "precious.txt";
    // The obstacle is in place before the first datagram, so every datagram below meets it.
    obstacle.Place(copy, elsewhere);
    rig.Send(Wrap(R"(<Message Type="2"/>)"));
    rig.Send(Wrap(R"(<Message Type="6"/><Display><Line Centre="Boarding"/></Display>)"));
    rig.Send(Wrap(R"(<Message Type="4"/><Node Name="Renamed"/>)"));
    // All three message kinds are logged and applied even though no copy can be kept.
    EXPECT_EQ(rig.Sessions(), (std::vector<std::string>{"Acknowledge message received from Undefined",
                                                         "Display data message received from Undefined",
                                                         "Params Set message received from Undefined"}));
    EXPECT_EQ(rig.Node->DisplayLineList().Items(0).TextCentre, "Boarding");
    EXPECT_EQ(Prefs->NodeName(), "Renamed");
    // Three datagrams hit the same obstacle but give one entry, because the failure is reported
    // once per cause.
    ASSERT_EQ(rig.Errors().size(), 1u) << "once per cause";
    const std::string entry = rig.Errors()[0];
    EXPECT_EQ(entry.rfind(CON_CopyNotKept, 0), 0u) << entry;
    // The entry names the copy's full path in the form the log writes paths.
    EXPECT_NE(entry.find(test::AsLogged(rig.Node->StatePath() + CON_UDPReadFileName)), std::string::npos) << entry;
    EXPECT_NE(entry.find(obstacle.Reason), std::string::npos) << entry;
    // Only the link case creates this file; it must still hold its own contents.
    if (fs::exists(elsewhere)) {
      EXPECT_EQ(ReadFile(elsewhere), "precious");
    }

    // Gone: kept again; a new failure is a new cause.
    fs::remove(copy);
    const std::string ack = Wrap(R"(<Message Type="2"/>)");
    rig.Send(ack);
    EXPECT_EQ(ReadFile(copy), ack);
    EXPECT_EQ(rig.Errors().size(), 1u);
#ifndef _WIN32
    // (Windows keeps the name of a removed file while the copy holds it open.)
    fs::remove(copy);
    // A new obstacle after a success counts as a new cause and is reported again.
    fs::create_directory(copy);
    rig.Send(ack);
    EXPECT_EQ(rig.Errors().size(), 2u);
#endif
  }
}

#ifndef _WIN32
// Linux only: Windows cannot remove the current folder of a process.
TEST(MessageDispatch, RemovedCurrentDirectoryPlaysNoPart) {
  TDispatchRig rig;
  const fs::path inner = rig.Cwd / "inner";
  fs::create_directory(inner);
  // The rig's current directory is moved into a folder that is then deleted, leaving the process
  // without a usable current directory.
  fs::current_path(inner);
  fs::remove_all(inner);
  const std::string ack = Wrap(R"(<Message Type="2"/>)");
  // The acknowledge is still logged and copied into the state folder, with no error.
  rig.Send(ack);
  EXPECT_EQ(rig.Errors(), CON_NoEntries);
  EXPECT_EQ(rig.Sessions(), std::vector<std::string>{"Acknowledge message received from Undefined"});
  EXPECT_EQ(ReadFile(rig.CopyPath()), ack);
}
#endif

// A store that fails with something that is not a standard exception.
class TThrowingStore : public TLastMessageStore {
 public:
  // Throws an int, so the handler must catch something that is not derived from std::exception.
  void Replace(std::string_view) override { throw 42; }
};

TEST(MessageDispatch, NothingEscapesTheHandler) {
  TDispatchRig rig;
  // A dispatcher built directly on the rig's node, using this store instead of the node's own; it
  // receives the datagram below in place of rig.Send.
  TMessageDispatcher dispatcher(*rig.Node, std::make_unique<TThrowingStore>());
  EXPECT_NO_THROW(dispatcher.UDPRead({Wrap(R"(<Message Type="3"/>)"), "", 0}));
  // The entry uses the prefix for a copy that was not kept, followed by the text used for a
  // failure of unknown type.
  EXPECT_EQ(rig.Errors(), std::vector<std::string>{std::string(CON_CopyNotKept) + "an unknown failure"});
  // The copy fails, yet the Shutdown in the datagram still arms the close timer.
  EXPECT_TRUE(rig.Node->tmrClose->Enabled()) << "the Shutdown is applied all the same";
}

}  // namespace
}  // namespace lumaren
