/*
 * Records what the node's view is asked to do: each redraw becomes a snapshot of the node's line
 * list and flash state at that moment, and window-state changes can also go into a shared call
 * log.
 */
#include "support/TFakeDisplayView.h"

#include <stdexcept>

#include "config/uPreferences.h"

namespace lumaren::test {

void TFakeDisplayView::ContentChanged(TRedraw when) {
  if (!Node) throw std::logic_error("TFakeDisplayView: a redraw before the node was set");
  const TDisplayLineList& list = Node->DisplayLineList();
  TDrawnContent drawn;
  for (int i = 0; i < list.Count(); ++i) {
    const TDisplayLine& line = list.Items(i);
    // A line with only centre text "Hi" is stored as "|Hi|".
    drawn.Lines.push_back(line.TextLeft + "|" + line.TextCentre + "|" + line.TextRight);
  }
  drawn.Style = list.DisplayStyle;
  drawn.BgColour = list.BgColour;
  drawn.FontColour = list.FontColour;
  drawn.FontName = list.FontName;
  drawn.FlashState = Node->FlashState();
  drawn.When = when;
  Draws.push_back(std::move(drawn));
}

void TFakeDisplayView::SetWindowState(TWindowState state) {
  WindowStates.push_back(state);
  if (Calls) Calls->push_back("WindowState " + std::to_string(static_cast<int>(state)));
}

// An empty name is recorded when Prefs is null.
void TFakeDisplayView::ShowSettings() { SettingsShown.push_back(Prefs ? Prefs->NodeName() : std::string()); }

}  // namespace lumaren::test
