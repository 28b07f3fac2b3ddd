// The node on a real X server, as on a desk with a window manager (openbox)
// and on a kiosk without one: dragging and resizing keep the grabbed spot
// under the pointer, a double click maximises to the monitor and restores,
// the Menu key and Shift+F10 open the popup menu, the dialogs open centred
// with their own titles, and keep-awake holds the X screen saver off. And
// keep-awake over a private D-Bus, with stand-ins for the desktop's screen
// saver and for logind that start before and after the node.

#include <gtest/gtest.h>

#include <string>

#include "support/node/TDeskSession.h"
#include "support/node/TNodeFixture.h"

namespace lumaren::test {
namespace {

// An address where no bus answers: the node must not reach the machine's own.
constexpr const char* CON_NoBus = "unix:path=/nonexistent/lumaren-test-bus";

class DeskTest : public NodeTest, public ::testing::WithParamInterface<bool> {
 protected:
  bool WindowManager() const { return GetParam(); }

  // Starts the X server and the node on it, and finds the node's window.
  // Sets Skipped when the machine lacks the tools.
  void StartOnX(const std::string& busAddress = CON_NoBus) { StartOnX(Preferences(), busAddress); }
  void StartOnX(const TNodePreferences& prefs, const std::string& busAddress = CON_NoBus) {
    const std::string why = X.Start(WindowManager());
    if (!why.empty()) {
      Skipped = why;
      return;
    }
    Node.SetEnvironment("DISPLAY", X.Name());
    Node.SetEnvironment("QT_QPA_PLATFORM", "xcb");
    Node.SetEnvironment("DBUS_SESSION_BUS_ADDRESS", busAddress);
    Node.SetEnvironment("DBUS_SYSTEM_BUS_ADDRESS", busAddress);
    ASSERT_NO_FATAL_FAILURE(StartAnnouncingNode(prefs));
    const auto window = X.WaitForNodeWindow(CON_StartTimeout);
    ASSERT_TRUE(window) << "the node's window did not show";
    Window = *window;
    // The window manager may still be placing it.
    X.Settle(std::chrono::milliseconds(500));
  }

  // Presses the left button at `at`, moves 1 px right, pauses, then moves
  // by step `steps` times, pausing pauseMs between steps, and releases.
  void Drag(QPoint at, QPoint step, int steps, int pauseMs) {
    std::vector<std::string> args{"mousemove", std::to_string(at.x()), std::to_string(at.y()), "sleep", "0.2",
                                  "mousedown", "1", "mousemove_relative", "--", "1", "0", "sleep", "0.15"};
    for (int i = 0; i < steps; ++i) {
      for (const std::string& arg : {std::string("mousemove_relative"), std::string("--"), std::to_string(step.x()),
                                     std::to_string(step.y())})
        args.push_back(arg);
      if (pauseMs > 0) {
        args.emplace_back("sleep");
        args.push_back(std::to_string(pauseMs / 1000.0));
      }
    }
    for (const char* arg : {"sleep", "0.2", "mouseup", "1"}) args.emplace_back(arg);
    ASSERT_TRUE(X.Xdotool(args));
    X.Settle(std::chrono::milliseconds(600));
  }

  // The window's geometry once it is `expected`, or as it stands after a
  // few seconds: the node and the window manager answer in their own time.
  QRect GeometryOnceIt(const QRect& expected) {
    QRect geometry = X.Geometry(Window);
    for (int i = 0; i < 60 && geometry != expected; ++i) {
      X.Settle(std::chrono::milliseconds(50));
      geometry = X.Geometry(Window);
    }
    return geometry;
  }

  void DoubleClickAt(QPoint at) {
    ASSERT_TRUE(X.Xdotool({"mousemove", std::to_string(at.x()), std::to_string(at.y()), "sleep", "0.2", "click",
                           "--repeat", "2", "--delay", "80", "1"}));
    X.Settle(std::chrono::milliseconds(800));
  }

  // The node goes before its X server.
  void TearDown() override {
    if (Node.Running()) ShutDown();
  }

  TXServer X;
  unsigned long Window = 0;
  std::string Skipped;
};

#define SKIP_WITHOUT_X()                              \
  do {                                                \
    if (!Skipped.empty()) GTEST_SKIP() << Skipped;    \
  } while (false)

TEST_P(DeskTest, DraggingKeepsTheGrabbedSpotUnderThePointer) {
  ASSERT_NO_FATAL_FAILURE(StartOnX());
  SKIP_WITHOUT_X();
  struct Case {
    QPoint step;
    int steps;
    int pauseMs;
    const char* why;
  };
  const Case cases[] = {
      {{10, 5}, 10, 30, "ten steps of 30 ms"},
      {{-30, 20}, 5, 0, "fast, without pauses"},
      {{2, -1}, 20, 10, "slow and small, below any drag threshold"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const QRect before = X.Geometry(Window);
    Drag(before.center(), c.step, c.steps, c.pauseMs);
    const QPoint pointerDelta = QPoint(1, 0) + c.step * c.steps;
    EXPECT_EQ(GeometryOnceIt(before.translated(pointerDelta)), before.translated(pointerDelta));
  }
}

TEST_P(DeskTest, ResizingKeepsTheGrabbedEdgeUnderThePointer) {
  ASSERT_NO_FATAL_FAILURE(StartOnX());
  SKIP_WITHOUT_X();
  const QRect before = X.Geometry(Window);
  // 3 px inside the right edge, 80 px (and the first 1 px) to the right.
  Drag(QPoint(before.right() - 3, before.center().y()), {8, 0}, 10, 30);
  const QRect wider = before.adjusted(0, 0, 81, 0);
  EXPECT_EQ(GeometryOnceIt(wider), wider);
  // 3 px inside the bottom edge, up by 40: the top stays, and the bottom
  // edge alone takes no notice of the 1 px step right.
  Drag(QPoint(wider.center().x(), wider.bottom() - 3), {0, -4}, 10, 30);
  const QRect lower = wider.adjusted(0, 0, 0, -40);
  EXPECT_EQ(GeometryOnceIt(lower), lower);
}

TEST_P(DeskTest, DoubleClickAndWindowStateMaximiseToTheMonitorAndRestore) {
  ASSERT_NO_FATAL_FAILURE(StartOnX());
  SKIP_WITHOUT_X();
  const QRect normal = X.Geometry(Window);
  DoubleClickAt(normal.topLeft() + QPoint(60, 60));
  EXPECT_EQ(GeometryOnceIt(QRect(0, 0, 1280, 800)), QRect(0, 0, 1280, 800));
  DoubleClickAt(QPoint(300, 300));
  EXPECT_EQ(GeometryOnceIt(normal), normal);
  // A controller's window state does the same.
  ASSERT_TRUE(Controller.SendToNode(MessageXml(CON_ParamsSet, R"(<Window State="2"/>)")));
  EXPECT_EQ(GeometryOnceIt(QRect(0, 0, 1280, 800)), QRect(0, 0, 1280, 800));
  ASSERT_TRUE(Controller.SendToNode(MessageXml(CON_ParamsSet, R"(<Window State="0"/>)")));
  EXPECT_EQ(GeometryOnceIt(normal), normal);
  // Dragging works again after the round trips.
  Drag(normal.center(), {10, 10}, 3, 30);
  EXPECT_EQ(GeometryOnceIt(normal.translated(31, 30)), normal.translated(31, 30));
  ASSERT_EQ(ShutDown(), 0);
  const std::string preferences = ReadFile(Node.PreferencesFile());
  EXPECT_NE(preferences.find("Maximised=\"0\""), std::string::npos) << preferences;
}

TEST_P(DeskTest, TheWindowHasTheProgramsIconAndName) {
  ASSERT_NO_FATAL_FAILURE(StartOnX());
  SKIP_WITHOUT_X();
  // _NET_WM_ICON: width, height and the pixels, for each size; 16 x 16 and more.
  EXPECT_GT(X.PropertyLength(Window, "_NET_WM_ICON"), 2u + 16u * 16u);
  EXPECT_EQ(X.TextProperty(Window, "WM_NAME"), "Lumaren");
}

TEST_P(DeskTest, TheKioskOptionsCoverTheMonitorAndKeepItThere) {
  TNodePreferences prefs = Preferences();
  prefs.FullScreen = true;
  prefs.StayOnTop = true;
  prefs.HidePointer = true;
  ASSERT_NO_FATAL_FAILURE(StartOnX(prefs));
  SKIP_WITHOUT_X();
  EXPECT_EQ(GeometryOnceIt(QRect(0, 0, 1280, 800)), QRect(0, 0, 1280, 800));
  if (WindowManager()) {
    const std::string states = X.AtomNames(Window, "_NET_WM_STATE");
    EXPECT_NE(states.find("_NET_WM_STATE_FULLSCREEN"), std::string::npos) << states;
    EXPECT_NE(states.find("_NET_WM_STATE_ABOVE"), std::string::npos) << states;
  }
  // A drag or a double click leaves it covering the monitor.
  Drag(QPoint(640, 400), {10, 10}, 3, 30);
  DoubleClickAt(QPoint(640, 400));
  EXPECT_EQ(X.Geometry(Window), QRect(0, 0, 1280, 800));
  ASSERT_EQ(ShutDown(), 0);
  // Full screen is no placement: the stored one is the window's own size.
  const std::string preferences = ReadFile(Node.PreferencesFile());
  EXPECT_EQ(preferences.find("Width=\"1280\""), std::string::npos) << preferences;
  EXPECT_NE(preferences.find("<FullScreen>-1</FullScreen>"), std::string::npos) << preferences;
}

TEST_P(DeskTest, TheMenuKeyAndShiftF10OpenThePopupMenuEveryTime) {
  ASSERT_NO_FATAL_FAILURE(StartOnX());
  SKIP_WITHOUT_X();
  const QRect window = X.Geometry(Window);
  ASSERT_TRUE(X.Xdotool({"mousemove", std::to_string(window.center().x()), std::to_string(window.center().y())}));
  for (const char* key : {"Menu", "shift+F10"}) {
    for (int attempt = 1; attempt <= 4; ++attempt) {
      SCOPED_TRACE(std::string(key) + ", attempt " + std::to_string(attempt));
      ASSERT_TRUE(X.Xdotool({"key", key}));
      bool shown = false;
      for (int i = 0; i < 40 && !shown; ++i) {
        X.Settle(std::chrono::milliseconds(50));
        shown = X.PopupShows();
      }
      EXPECT_TRUE(shown);
      ASSERT_TRUE(X.Xdotool({"key", "Escape"}));
      for (int i = 0; i < 40 && X.PopupShows(); ++i) X.Settle(std::chrono::milliseconds(50));
      EXPECT_FALSE(X.PopupShows());
    }
  }
}

TEST_P(DeskTest, TheDialogsOpenCentredInsideTheScreenWithTheirOwnTitles) {
  ASSERT_NO_FATAL_FAILURE(StartOnX());
  SKIP_WITHOUT_X();
  struct Case {
    QPoint mainAt;
    int menuItem;  // Down presses: 3 is "Settings ...", 4 "About ..."
    const char* title;
  };
  const Case cases[] = {
      {{200, 150}, 3, "Lumaren Settings"}, {{200, 150}, 4, "About"},  {{0, 0}, 3, "Lumaren Settings"},
      {{0, 0}, 4, "About"},                {{500, 300}, 3, "Lumaren Settings"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.title) + " over a window at " + std::to_string(c.mainAt.x()) + "," +
                 std::to_string(c.mainAt.y()));
    ASSERT_TRUE(X.Xdotool({"windowmove", std::to_string(Window), std::to_string(c.mainAt.x()),
                           std::to_string(c.mainAt.y()), "sleep", "0.3", "mousemove",
                           std::to_string(c.mainAt.x() + 30), std::to_string(c.mainAt.y() + 30)}));
    X.Settle(std::chrono::milliseconds(300));
    ASSERT_TRUE(X.Xdotool({"key", "Menu"}));
    X.Settle(std::chrono::milliseconds(400));
    std::vector<std::string> keys{"key", "--delay", "60"};
    for (int i = 0; i < c.menuItem; ++i) keys.emplace_back("Down");
    keys.emplace_back("Return");
    ASSERT_TRUE(X.Xdotool(keys));
    const auto dialog = X.WaitForTitledWindow(c.title, CON_EventTimeout);
    ASSERT_TRUE(dialog) << "no window titled exactly " << c.title;
    EXPECT_EQ(X.TextProperty(*dialog, "WM_NAME"), c.title);
    // Placed again once the window manager has framed it.
    const QRect main = X.FrameGeometry(Window);
    const QRect screen(0, 0, 1280, 800);
    const auto placed = [&](const QRect& frame) {
      return screen.contains(frame) && (frame.center() - main.center()).manhattanLength() <= 2;
    };
    QRect frame = X.FrameGeometry(*dialog);
    for (int i = 0; i < 60 && !placed(frame); ++i) {
      X.Settle(std::chrono::milliseconds(50));
      frame = X.FrameGeometry(*dialog);
    }
    EXPECT_TRUE(screen.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                        << frame.height();
    if (screen.contains(QRect(main.center() - QPoint(frame.width() / 2, frame.height() / 2), frame.size()))) {
      const QPoint offset = frame.center() - main.center();
      EXPECT_LE(offset.manhattanLength(), 2) << offset.x() << "," << offset.y();
    }
    ASSERT_TRUE(X.Xdotool({"key", "Escape"}));
    X.Settle(std::chrono::milliseconds(400));
  }
}

TEST_P(DeskTest, KeepAwakeHoldsTheXScreenSaverOffUntilTheNodeCloses) {
  ASSERT_NO_FATAL_FAILURE(StartOnX());
  SKIP_WITHOUT_X();
  X.SetScreenSaver(1, 1);
  // Long past the timeout, with nobody touching anything.
  X.Settle(std::chrono::milliseconds(3000));
  EXPECT_FALSE(X.SaverShowing());
  EXPECT_TRUE(Node.WaitForLogEntry(
      [](const TLogEntry& entry) {
        return entry.Text.rfind("Keep-awake holds: ", 0) == 0 && entry.Text.find("X screen saver") != std::string::npos;
      },
      CON_EventTimeout));
  ASSERT_EQ(ShutDown(), 0);
  bool on = false;
  for (int i = 0; i < 60 && !on; ++i) {
    X.Settle(std::chrono::milliseconds(100));
    on = X.SaverShowing();
  }
  EXPECT_TRUE(on) << "the screen saver stayed suspended after the node closed";
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutWindowManager, DeskTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? std::string("Openbox") : std::string("BareX");
                         });

// Keep-awake over D-Bus: the screen saver's stand-in runs before the node,
// logind's comes after it; a restarted screen saver is inhibited again; the
// node's close ends both holds.
class DeskBusTest : public NodeTest {};

TEST_F(DeskBusTest, KeepAwakeTakesEveryServiceBeforeAndAfterTheStart) {
  TPrivateBus session;
  TPrivateBus system;
  if (session.Address().empty() || system.Address().empty())
    GTEST_SKIP() << "dbus-daemon is not installed (scripts/install-deps.sh --tests)";
  auto screenSaver = StartStandIn("screensaver", session.Address());
  ASSERT_TRUE(screenSaver);
  Node.SetEnvironment("DBUS_SESSION_BUS_ADDRESS", session.Address());
  Node.SetEnvironment("DBUS_SYSTEM_BUS_ADDRESS", system.Address());
  ASSERT_NO_FATAL_FAILURE(StartAnnouncingNode(Preferences()));
  EXPECT_TRUE(screenSaver->WaitForLine("Inhibit Lumaren", CON_EventTimeout));
  EXPECT_TRUE(Node.WaitForLogEntry(
      [](const TLogEntry& entry) {
        return entry.Text.rfind("Keep-awake holds: session screen saver inhibited", 0) == 0 &&
               entry.Text.find("Not held: no logind") != std::string::npos;
      },
      CON_EventTimeout))
      << "no keep-awake entry naming the screen saver and the missing logind";

  auto logind = StartStandIn("logind", system.Address());
  ASSERT_TRUE(logind);
  const auto inhibit = logind->WaitForLine("Inhibit idle:sleep Lumaren", CON_EventTimeout);
  ASSERT_TRUE(inhibit) << "logind appearing after the node was not asked";
  EXPECT_NE(inhibit->find(" block"), std::string::npos) << *inhibit;

  // The screen saver's service restarts: the new one is asked again.
  screenSaver->Stop();
  screenSaver = StartStandIn("screensaver", session.Address());
  ASSERT_TRUE(screenSaver);
  EXPECT_TRUE(screenSaver->WaitForLine("Inhibit Lumaren", CON_EventTimeout));

  ASSERT_EQ(ShutDown(), 0);
  EXPECT_TRUE(screenSaver->WaitForLine("UnInhibit 41", CON_EventTimeout));
  EXPECT_TRUE(logind->WaitForLine("released", CON_EventTimeout));
  EXPECT_EQ(logind->CountLines("Inhibit "), 1);
}

}  // namespace
}  // namespace lumaren::test
