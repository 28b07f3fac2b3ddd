#pragma once
// The colours and the font face of a redraw, from the content and the
// preferences, with the flash phase applied.

#include <string>

#include "display/uDisplayLine.h"
#include "protocol/uXMLHelpers.h"

namespace lumaren {

struct TDisplayLook {
  TColor WindowColour = 0;
  TColor FontColour = 0;
  std::string FontName;
};

// The content's colours and font name where it sets them, the preferences'
// otherwise; then, in the flash phase, blink hides the text (font colour :=
// window colour) and alternate swaps the two. Other styles ignore the phase.
// Only the low 24 bits of a colour are drawn, so the look keeps only those.
TDisplayLook ResolveDisplayLook(const TDisplayLineList& list, TColor prefsBgColour, TColor prefsFontColour,
                                const std::string& prefsFontName, bool flashState);

}  // namespace lumaren
