// The colours and the font face of a redraw: from the content or the
// preferences, then the flash phase.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "display/uDisplayLook.h"

namespace lumaren {
namespace {

// Red in the low byte.
constexpr TColor kBlack = 0x000000;
// White has every byte set, so it reads the same in either byte order.
constexpr TColor kWhite = 0xFFFFFF;
// With red in the low byte, this value is pure red.
constexpr TColor kRed = 0x0000FF;
// With red in the low byte, this value sits in the top colour byte and is blue.
constexpr TColor kBlue = 0xFF0000;

// Each case sets the content's background, font colour, face and style number, then checks
// ResolveDisplayLook against preferences of black, white and Courier New. A clNone colour or an
// empty name falls back to the preference. In the flash phase, style 1 gives the font the window
// colour, so the text vanishes. Style 2 swaps the two colours. Styles 0 and 3 ignore the phase.
// The last case shows that a top byte is dropped: 0x010000FF resolves to kRed.
TEST(DisplayLook, ColoursAndFontComeFromTheContentOrThePreferences) {
  constexpr TColor prefsBg = kBlack;
  constexpr TColor prefsFont = kWhite;
  const std::string prefsName = "Courier New";
  const struct {
    const char* why;
    TColor bg, font;
    const char* name;
    std::uint8_t style;
    bool flash;
    TColor window, fontColour;
    const char* expectedName;
  } cases[] = {
      {"nothing set: the preferences", clNone, clNone, "", 0, false, kBlack, kWhite, "Courier New"},
      {"everything set: the content", kRed, kBlue, "Arial", 0, false, kRed, kBlue, "Arial"},
      {"only the background set", kBlue, clNone, "", 0, false, kBlue, kWhite, "Courier New"},
      {"blink, shown phase", kRed, clNone, "", 1, false, kRed, kWhite, "Courier New"},
      {"blink, hidden phase: font colour := window colour", kRed, clNone, "", 1, true, kRed, kRed, "Courier New"},
      {"alternate, plain phase", clNone, kBlue, "", 2, false, kBlack, kBlue, "Courier New"},
      {"alternate, swapped phase", clNone, kBlue, "", 2, true, kBlue, kBlack, "Courier New"},
      {"steady ignores the phase", clNone, clNone, "", 0, true, kBlack, kWhite, "Courier New"},
      {"an unknown style ignores the phase", kRed, clNone, "", 3, true, kRed, kWhite, "Courier New"},
      {"a top byte is not drawn", 0x010000FF, static_cast<TColor>(0x80FF0000), "", 0, false, kRed, kBlue,
       "Courier New"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    TDisplayLineList list;
    list.Clear();
    list.BgColour = c.bg;
    list.FontColour = c.font;
    list.FontName = c.name;
    // The raw number is cast so that a style outside the known ones, 3, can be tried.
    list.DisplayStyle = static_cast<TDisplayStyle>(c.style);
    const TDisplayLook look = ResolveDisplayLook(list, prefsBg, prefsFont, prefsName, c.flash);
    EXPECT_EQ(look.WindowColour, c.window);
    EXPECT_EQ(look.FontColour, c.fontColour);
    EXPECT_EQ(look.FontName, c.expectedName);
  }
}

}  // namespace
}  // namespace lumaren
