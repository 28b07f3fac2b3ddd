#pragma once
// The display node's window, without a window system: a record of every
// redraw asked for (with what it would draw), every window state change,
// settings refresh and close.

#include <string>
#include <vector>

#include "display/uDisplayNode.h"
#include "display/uDisplayView.h"

namespace lumaren::test {

// What one redraw had to draw.
struct TDrawnContent {
  std::vector<std::string> Lines;  // "left|centre|right"
  TDisplayStyle Style = TDisplayStyle::dsSteady;
  TColor BgColour = 0;
  TColor FontColour = 0;
  std::string FontName;
  bool FlashState = false;
  TRedraw When = TRedraw::rdNow;
};

class TFakeDisplayView : public TDisplayView {
 public:
  // Node is read at every redraw; set it once the node exists.
  void ContentChanged(TRedraw when) override;
  // Recorded in WindowStates and, when Calls is set, as "WindowState N"
  // there, to keep the order with the placement's calls.
  void SetWindowState(TWindowState state) override;
  bool SettingsVisible() const override { return SettingsOpen; }
  // Records the preference node name the dialog would show.
  void ShowSettings() override;
  void Close() override { ++Closes; }

  const TDisplayNode* Node = nullptr;
  std::vector<std::string>* Calls = nullptr;
  bool SettingsOpen = false;
  int Closes = 0;

  std::vector<TDrawnContent> Draws;
  std::vector<TWindowState> WindowStates;
  std::vector<std::string> SettingsShown;
};

}  // namespace lumaren::test
