/*
 * Pure string helpers for the settings dialog: the caption of a colour outside the basic sixteen,
 * and the node name stripped of control characters.
 */
#include "config/win/SettingsText.h"

#include <cstdio>

namespace lumaren {

std::string ColourCaption(TColor colour) {
  char text[8];
  // Red comes from the low byte, so 0x123456 gives "#563412"; the 7 characters and the terminator
  // fill the buffer exactly.
  std::snprintf(text, sizeof text, "#%02X%02X%02X", static_cast<unsigned>(colour & 0xFF),
                static_cast<unsigned>((colour >> 8) & 0xFF), static_cast<unsigned>((colour >> 16) & 0xFF));
  return text;
}

std::wstring WithoutControlCharacters(const std::wstring& text) {
  std::wstring clean;
  clean.reserve(text.size());
  for (const wchar_t c : text) {
    if (c >= 0x20 && c != 0x7F) clean += c;
  }
  return clean;
}

}  // namespace lumaren
