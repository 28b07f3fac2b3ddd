/*
 * Picks the colours and font face of a redraw: the content's values where it sets them, the
 * preferences' otherwise, then the flash phase on top.
 */
#include "display/uDisplayLook.h"

#include <utility>

namespace lumaren {

namespace {

// The top byte (clNone, a system colour reference) is not drawn.
TColor DrawnColour(TColor color) { return color & 0xFFFFFF; }

}  // namespace

TDisplayLook ResolveDisplayLook(const TDisplayLineList& list, TColor prefsBgColour, TColor prefsFontColour,
                                const std::string& prefsFontName, bool flashState) {
  TDisplayLook look;
  // The test for clNone comes before the mask, because masking first would turn the unset marker
  // into an ordinary drawable colour.
  look.WindowColour = DrawnColour(list.BgColour == clNone ? prefsBgColour : list.BgColour);
  look.FontName = list.FontName.empty() ? prefsFontName : list.FontName;
  look.FontColour = DrawnColour(list.FontColour == clNone ? prefsFontColour : list.FontColour);
  if (flashState) {
    if (list.DisplayStyle == TDisplayStyle::dsBlink) {
      // White text on black in the flash phase becomes black on black, so the text vanishes until
      // the next toggle.
      look.FontColour = look.WindowColour;
    } else if (list.DisplayStyle == TDisplayStyle::dsAlternate) {
      std::swap(look.WindowColour, look.FontColour);
    }
  }
  return look;
}

}  // namespace lumaren
