#pragma once
// Display content for tests, written as plain texts, and the one network
// adapter the tests' fake adapter source reports.

#include <initializer_list>
#include <string>
#include <vector>

#include "display/uDisplayLine.h"
#include "platform/AdapterSource.h"

namespace lumaren::test {

// One entry per display line: its left, centre and right texts.
using TLines = std::vector<std::vector<std::string>>;

// Replaces the list's lines by lines; style, colours and font stay.
void FillLines(TDisplayLineList& list, const TLines& lines);
// Replaces the content by lines of centre text in the given colours and style.
void FillCentres(TDisplayLineList& list, std::initializer_list<const char*> centres, TColor bg, TColor font,
                 TDisplayStyle style);

// "lan0", 10.77.0.2, up and able to broadcast: the adapter of the test
// network namespace.
std::vector<platform::TAdapterInfo> LanAdapter();

}  // namespace lumaren::test
