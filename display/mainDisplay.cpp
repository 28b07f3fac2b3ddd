// The main window's painting: the redraw of the node's content, paced to
// the display's frames, and the resize timer.

#include <QBackingStore>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>

#include "display/main.h"
#include "display/uDisplayPaint.h"
#include "platform/qt/QtGeometry.h"
#include "platform/qt/QtTextCanvas.h"

namespace lumaren {

void TfmMain::ContentChanged(TRedraw when) {
  if (when == TRedraw::rdWhenSettled) {
    tmrResize->SetEnabled(true);
  } else {
    UpdateDisplay();
  }
}

void TfmMain::UpdateDisplay() {
  FLaidOut = true;
  RequestFrame();
}

// Painting once per message made the paint the bottleneck: a flood of
// messages left most of them in the socket until the kernel dropped them.
// The content is applied at once and the paint shows whatever is current
// when it runs. The first request after a quiet frame is painted at the next
// pass of the event loop; requests within a frame of the last paint wait for
// the frame timer's tick, which paints once for all of them.
void TfmMain::RequestFrame() {
  if (FFrameTimer->Enabled()) {
    FFramePending = true;
    return;
  }
  RequestPaint();
  FFrameTimer->SetEnabled(true);
}

void TfmMain::FrameTimerTick() {
  if (!FFramePending) {
    FFrameTimer->SetEnabled(false);
    return;
  }
  FFramePending = false;
  RequestPaint();
}

// A message that changes one line repaints that line's row only; anything
// that moves or restyles the rows repaints the whole window.
void TfmMain::RequestPaint() {
  update(platform::ToQRegion(FShownFrame.ChangedRegion(CurrentFrame(FNode->CurrentLook()))));
}

TFrame TfmMain::CurrentFrame(const TDisplayLook& look) {
  // Outside a paint the window is measured, not drawn on.
  platform::TQtTextCanvas canvas(*this);
  if (FLaidOut) {
    return DisplayFrame(canvas, platform::FromQRect(rect()), FNode->DisplayLineList(), look, &FTextMeasures);
  }
  TFrame frame;
  frame.Width = width();
  frame.Height = height();
  frame.Device = canvas.DeviceContext();
  frame.WindowColour = look.WindowColour;
  return frame;
}

void TfmMain::paintEvent(QPaintEvent* event) {
  // The next paint asked for comes a whole frame after this one, however
  // late this one came.
  if (FFrameTimer->Enabled()) {
    FFrameTimer->SetEnabled(false);
    FFrameTimer->SetEnabled(true);
  }
  const TDisplayLook look = FNode->CurrentLook();
  const TFrame frame = CurrentFrame(look);
  const TRegion region = platform::FromQRegion(event->region());
  QPainter painter(this);
  {
    platform::TQtTextCanvas canvas(painter);
    // Every paint, UpdateDisplay's, the system's after the window was
    // covered or hidden, or one during a resize, shows the current content;
    // only before the first layout does the background stand alone.
    if (frame.LaidOut) {
      PaintDisplay(canvas, frame.Rect(), region, FNode->DisplayLineList(), look, &FTextMeasures);
    } else {
      canvas.FillRect(frame.Rect(), look.WindowColour);
    }
  }
  // Only a paint into the window's own backing store changes what the window
  // shows; grab() and render() paint a copy.
  QBackingStore* store = backingStore();
  if (store && painter.paintEngine() && painter.paintEngine()->paintDevice() == store->paintDevice()) {
    FShownFrame.Painted(frame, region);
  }
}

void TfmMain::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  FormResize();
}

void TfmMain::FormResize() { tmrResize->SetEnabled(true); }

void TfmMain::tmrResizeTimer() {
  tmrResize->SetEnabled(false);
  UpdateDisplay();
}

}  // namespace lumaren
