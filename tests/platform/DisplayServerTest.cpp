// The choice of XWayland over Wayland before the application starts.

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/DisplayServer.h"

namespace lumaren::platform {
namespace {

TEST(DisplayServer, ShouldPreferXWayland) {
  const std::nullopt_t unset = std::nullopt;
  struct Case {
    TDisplayEnvironment environment;
    bool expected;
    const char* why;
  };
  // Every true row has no real platform choice, a Wayland sign (WAYLAND_DISPLAY or session type
  // "wayland") and a non-empty DISPLAY. In the third row the platform is "", which counts as
  // unset, so the result is still true.
  const Case cases[] = {
      {{unset, "wayland-0", unset, ":0"}, true, "Wayland session with XWayland"},
      {{unset, unset, "wayland", ":1"}, true, "session type alone names Wayland"},
      {{"", "wayland-0", "wayland", ":0"}, true, "an empty platform is no choice"},
      {{"wayland", "wayland-0", "wayland", ":0"}, false, "the user chose Wayland"},
      {{"offscreen", "wayland-0", unset, ":0"}, false, "the user chose another platform"},
      {{"xcb", "wayland-0", unset, ":0"}, false, "already xcb: nothing to change"},
      {{unset, "wayland-0", "wayland", unset}, false, "no X display to use"},
      {{unset, "wayland-0", "wayland", ""}, false, "an empty DISPLAY is no display"},
      {{unset, unset, "x11", ":0"}, false, "an X11 session"},
      {{unset, "", "tty", ":0"}, false, "an empty WAYLAND_DISPLAY is no Wayland"},
      {{unset, unset, unset, unset}, false, "no session at all"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(ShouldPreferXWayland(c.environment), c.expected);
  }
}

// Each row gives the environment, whether opening the X display succeeds, and the message
// expected; std::nullopt means no problem is reported. An X display is checked only when the
// platform is unset or xcb. So {":99", opens false} gives "cannot open the display", while
// "minimal" with the same display gives nothing.
TEST(DisplayServer, DisplayProblemNamesWhatIsMissing) {
  const std::nullopt_t unset = std::nullopt;
  struct Case {
    TDisplayEnvironment environment;
    bool opens;
    std::optional<std::string> expected;
    const char* why;
  };
  const Case cases[] = {
      {{unset, unset, unset, ":0"}, true, std::nullopt, "an X display that opens"},
      {{"xcb", unset, unset, ":0"}, true, std::nullopt, "xcb chosen, the display opens"},
      {{unset, unset, unset, unset}, true, "no display to show the window on (DISPLAY is not set)", "nothing set"},
      {{unset, unset, "tty", ""}, true, "no display to show the window on (DISPLAY is not set)", "empty DISPLAY"},
      {{"xcb", "wayland-0", unset, unset}, true, "no display to show the window on (DISPLAY is not set)",
       "xcb chosen on Wayland without XWayland"},
      {{unset, unset, unset, ":99"}, false, "cannot open the display \":99\"", "no server there"},
      {{unset, "wayland-0", "wayland", unset}, true, std::nullopt, "Wayland alone is Qt's to try"},
      {{"offscreen", unset, unset, unset}, true, std::nullopt, "offscreen needs no display"},
      {{"minimal", unset, unset, ":99"}, false, std::nullopt, "another platform is Qt's to try"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::string opened;
    // The callback stands in for opening a display. It records the name it was asked for, so the
    // check below can confirm which display was tried.
    const auto problem = DisplayProblem(c.environment, [&](const std::string& name) {
      opened = name;
      return c.opens;
    });
    EXPECT_EQ(problem, c.expected);
    // Only the failed-open row reaches here. That row sets Display, so dereferencing it is valid,
    // and it shows the name tried is the DISPLAY value itself.
    if (!c.opens && c.expected) {
      EXPECT_EQ(opened, *c.environment.Display);
    }
  }
}

// Restores the variables this test changes.
class TSavedEnvironment {
 public:
  // An unset variable is kept as std::nullopt, not as an empty string. The destructor can then
  // tell "unset" from "set to empty" and restore each exactly.
  explicit TSavedEnvironment(std::initializer_list<const char*> names) {
    for (const char* name : names) {
      const char* value = std::getenv(name);
      FSaved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
  }
  // This runs even when an ASSERT leaves the test early, so later tests in the same process see
  // the original environment.
  ~TSavedEnvironment() {
    for (const auto& [name, value] : FSaved) {
      if (value) setenv(name, value->c_str(), 1);
      else unsetenv(name);
    }
  }

 private:
  // The names are kept as the pointers given, so they must outlive this object; the string
  // literals passed below do.
  std::vector<std::pair<const char*, std::optional<std::string>>> FSaved;
};

// The first call sees Wayland, an X display and no platform, so it writes "xcb". The second call
// starts from an explicit "wayland" choice and must leave it alone.
TEST(DisplayServer, PreferXWaylandOnWaylandSetsThePlatform) {
  TSavedEnvironment saved{"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE", "DISPLAY"};
  unsetenv("QT_QPA_PLATFORM");
  setenv("WAYLAND_DISPLAY", "wayland-0", 1);
  unsetenv("XDG_SESSION_TYPE");
  setenv("DISPLAY", ":0", 1);
  PreferXWaylandOnWayland();
  ASSERT_NE(std::getenv("QT_QPA_PLATFORM"), nullptr);
  EXPECT_STREQ(std::getenv("QT_QPA_PLATFORM"), "xcb");

  setenv("QT_QPA_PLATFORM", "wayland", 1);
  PreferXWaylandOnWayland();
  EXPECT_STREQ(std::getenv("QT_QPA_PLATFORM"), "wayland");
}

}  // namespace
}  // namespace lumaren::platform
