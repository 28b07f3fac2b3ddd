// The main window's painting on Windows: every redraw goes into the back
// buffer, only where the content changed, and a paint copies the buffer to
// the screen. The resize timer gathers a drag's size events into one redraw.

#include <algorithm>

#include "display/uDisplayPaint.h"
#include "display/win/main.h"
#include "platform/win/WinBitmap.h"
#include "platform/win/WinTextCanvas.h"

namespace lumaren {

void TfmMain::ContentChanged(TRedraw when) {
  if (when == TRedraw::rdWhenSettled) {
    tmrResize->SetEnabled(true);
  } else {
    UpdateDisplay();
  }
}

// The system sends WM_PAINT when no other message waits, so a burst of
// messages or ticks is drawn once, with whatever is current by then.
void TfmMain::UpdateDisplay() {
  FLaidOut = true;
  FRedrawPending = true;
  if (FHandle) ::InvalidateRect(FHandle, nullptr, FALSE);
}

void TfmMain::Paint() {
  PAINTSTRUCT paint{};
  const HDC dc = ::BeginPaint(FHandle, &paint);
  if (!dc) return;
  if (FRedrawPending && FNode) Render();
  const RECT& r = paint.rcPaint;
  ::BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, FBack->DC(), r.left, r.top, SRCCOPY);
  ::EndPaint(FHandle, &paint);
}

// Draws into the back buffer what differs from what it holds: the rows whose
// texts changed, or all of it.
void TfmMain::Render() {
  FRedrawPending = false;
  const TDisplayLook look = FNode->CurrentLook();
  {
    platform::TWinTextCanvas canvas(FBack->DC());
    const TFrame frame = CurrentFrame(canvas, look);
    const TRegion region = FShownFrame.ChangedRegion(frame);
    if (!region.IsEmpty()) {
      if (frame.LaidOut) {
        PaintDisplay(canvas, frame.Rect(), region, FNode->DisplayLineList(), look, &FTextMeasures);
      } else {
        for (const TRect& r : region.Rects()) canvas.FillRect(r, look.WindowColour);
      }
      FShownFrame.Painted(frame, region);
    }
  }
  ::GdiFlush();
}

TFrame TfmMain::CurrentFrame(platform::TWinTextCanvas& canvas, const TDisplayLook& look) {
  const TRect client{0, 0, FBack->Width(), FBack->Height()};
  if (FLaidOut) return DisplayFrame(canvas, client, FNode->DisplayLineList(), look, &FTextMeasures);
  TFrame frame;
  frame.Width = client.Width();
  frame.Height = client.Height();
  frame.Device = canvas.DeviceContext();
  frame.WindowColour = look.WindowColour;
  return frame;
}

// The new size gets a buffer of its own that keeps the old picture where it
// overlaps, in the window colour elsewhere, until the resize timer's redraw.
void TfmMain::FormResize(int width, int height) {
  if (!FBack) return;
  if (width != FBack->Width() || height != FBack->Height()) {
    auto resized = std::make_unique<platform::TWinBitmap>(width, height);
    if (FNode) {
      platform::TWinTextCanvas canvas(resized->DC());
      canvas.FillRect(TRect{0, 0, resized->Width(), resized->Height()}, FNode->CurrentLook().WindowColour);
    }
    ::BitBlt(resized->DC(), 0, 0, std::min(width, FBack->Width()), std::min(height, FBack->Height()), FBack->DC(), 0,
             0, SRCCOPY);
    FBack = std::move(resized);
    FShownFrame.Forget();
  }
  tmrResize->SetEnabled(true);
}

}  // namespace lumaren
