#pragma once
// The settings dialog's texts that need no window: the sixteen colours of
// its pickers, the caption of any other colour, and the node name without
// control characters.

#include <string>

#include "protocol/uXMLHelpers.h"

namespace lumaren {

struct TNamedColour {
  const wchar_t* Caption;
  TColor Value;  // red in the low byte
};

// The sixteen basic colours of HTML 4.01, in the pickers' order.
inline constexpr TNamedColour CON_BasicColours[] = {
    {L"Black", 0x000000},  {L"Maroon", 0x000080}, {L"Green", 0x008000},  {L"Olive", 0x008080},
    {L"Navy", 0x800000},   {L"Purple", 0x800080}, {L"Teal", 0x808000},   {L"Gray", 0x808080},
    {L"Silver", 0xC0C0C0}, {L"Red", 0x0000FF},    {L"Lime", 0x00FF00},   {L"Yellow", 0x00FFFF},
    {L"Blue", 0xFF0000},   {L"Fuchsia", 0xFF00FF}, {L"Aqua", 0xFFFF00},  {L"White", 0xFFFFFF},
};

// A colour outside the sixteen, as a picker shows it: "#RRGGBB", red first.
std::string ColourCaption(TColor colour);

// text without characters below U+0020 and without U+007F: a node name is
// one line of text.
std::wstring WithoutControlCharacters(const std::wstring& text);

}  // namespace lumaren
