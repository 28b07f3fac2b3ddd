/*
 * Builds display line lists from plain texts for tests and supplies the single adapter the fake
 * adapter source reports.
 */
#include "support/TDisplayContent.h"

#include <memory>
#include <stdexcept>

namespace lumaren::test {

void FillLines(TDisplayLineList& list, const TLines& lines) {
  // Clearing comes first, so a throw below leaves the list holding only the lines added before the
  // bad entry.
  list.Clear();
  for (const auto& texts : lines) {
    // An entry of two or four texts is refused rather than padded or cut.
    if (texts.size() != 3) throw std::invalid_argument("a test line needs left, centre and right texts");
    auto line = std::make_unique<TDisplayLine>();
    line->TextLeft = texts[0];
    line->TextCentre = texts[1];
    line->TextRight = texts[2];
    list.Add(std::move(line));
  }
}

void FillCentres(TDisplayLineList& list, std::initializer_list<const char*> centres, TColor bg, TColor font,
                 TDisplayStyle style) {
  list.Clear();
  list.BgColour = bg;
  list.FontColour = font;
  list.DisplayStyle = style;
  // Left and right texts keep whatever a new TDisplayLine starts with.
  for (const char* centre : centres) {
    auto line = std::make_unique<TDisplayLine>();
    line->TextCentre = centre;
    list.Add(std::move(line));
  }
}

std::vector<platform::TAdapterInfo> LanAdapter() {
  platform::TAdapterInfo lan;
  lan.Name = "lan0";
  lan.Description = "Ethernet lan0";
  lan.IPv4 = "10.77.0.2";
  lan.HardwareAddress = {0x02, 0x00, 0x0A, 0x4D, 0x00, 0x02};
  lan.IsUp = true;
  lan.BroadcastSupport = true;
  return {lan};
}

}  // namespace lumaren::test
