#pragma once
// The display node's window, as the node sees it: whatever toolkit draws the
// content implements this, and the node never holds a window of its own.
// Every call comes on the main thread.

#include "protocol/uDeviceNode.h"

namespace lumaren {

// When a change of the content is to be drawn.
enum class TRedraw {
  // Within the next display frame (UpdateDisplay).
  rdNow,
  // Once the window's size has settled: the redraw that follows a resize.
  // The default screen waits for it, because the placement just restored
  // may still be changing the window's size.
  rdWhenSettled,
};

class TDisplayView {
 public:
  virtual ~TDisplayView() = default;

  // The content, the flash phase, or the preferences it is drawn with
  // changed. The view reads what it draws back from the node.
  virtual void ContentChanged(TRedraw when) = 0;
  // Shows the window normal, minimised or maximised, at once.
  virtual void SetWindowState(TWindowState state) = 0;
  // The settings dialog: whether it is open, and refreshing its controls
  // from the preferences.
  virtual bool SettingsVisible() const = 0;
  virtual void ShowSettings() = 0;
  // Closes the window, which ends the program; the window's close handler
  // calls the node's FormCloseQuery.
  virtual void Close() = 0;

 protected:
  TDisplayView() = default;
  TDisplayView(const TDisplayView&) = default;
  TDisplayView& operator=(const TDisplayView&) = default;
};

}  // namespace lumaren
