/*
 * Records what the window shows so a redraw can repaint only rows whose text changed. DisplayFrame
 * gathers everything a redraw's pixels depend on. ChangedRegion compares that frame with the
 * stored one. After painting, Painted records what the region now shows. The calls go in that
 * order: ChangedRegion on the next frame, paint that region, then Painted with the same frame and
 * region.
 */
#include "display/uShownFrame.h"

#include "display/uDisplayPaint.h"

namespace lumaren {

bool TFrame::SameLayout(const TFrame& other) const {
  return Width == other.Width && Height == other.Height && Device == other.Device && LaidOut == other.LaidOut &&
         WindowColour == other.WindowColour && FontColour == other.FontColour && FontName == other.FontName &&
         FittedSize == other.FittedSize && Rows.size() == other.Rows.size();
}

TRect TFrame::RowRect(int index) const { return lumaren::RowRect(Rect(), static_cast<int>(Rows.size()), index); }

TFrame DisplayFrame(platform::TTextCanvas& canvas, const TRect& client, const TDisplayLineList& list,
                    const TDisplayLook& look, TTextMeasureCache* cache) {
  TFrame frame;
  frame.Width = client.Width();
  frame.Height = client.Height();
  frame.Device = canvas.DeviceContext();
  frame.LaidOut = true;
  frame.WindowColour = look.WindowColour;
  frame.FontColour = look.FontColour;
  frame.FontName = look.FontName;
  frame.FittedSize = DisplayTextSize(canvas, client, list, look.FontName, cache);
  frame.Rows.reserve(static_cast<std::size_t>(list.Count()));
  for (int i = 0; i < list.Count(); ++i) {
    const TDisplayLine& line = list.Items(i);
    frame.Rows.push_back(TFrameRow{line.TextLeft, line.TextCentre, line.TextRight});
  }
  return frame;
}

TRegion TShownFrame::ChangedRegion(const TFrame& next) const {
  // Rows are compared one by one only when SameLayout holds. SameLayout also makes the row counts
  // equal, so indexing FRowKnown and FFrame->Rows by next's indices stays in range.
  if (!FFrame || !FFrame->SameLayout(next)) return TRegion(next.Rect());
  TRegion changed;
  for (std::size_t i = 0; i < next.Rows.size(); ++i) {
    if (!FRowKnown[i] || FFrame->Rows[i] != next.Rows[i]) changed += next.RowRect(static_cast<int>(i));
  }
  return changed;
}

void TShownFrame::Painted(const TFrame& painted, const TRegion& region) {
  // A paint over the whole window makes every row known, whatever layout was stored before.
  if (region.Covers(painted.Rect())) {
    FFrame = painted;
    FRowKnown.assign(painted.Rows.size(), true);
    return;
  }
  if (!FFrame || !FFrame->SameLayout(painted)) {
    // Part of the window shows one layout and part another.
    Forget();
    return;
  }
  for (std::size_t i = 0; i < painted.Rows.size(); ++i) {
    const TRect row = painted.RowRect(static_cast<int>(i));
    // A covered or empty row now shows painted's text. A partly covered row shows a mix, so it
    // becomes unknown and the next ChangedRegion includes it. Rows outside region keep their
    // state.
    if (row.IsEmpty() || region.Covers(row)) {
      FFrame->Rows[i] = painted.Rows[i];
      FRowKnown[i] = true;
    } else if (region.Intersects(row)) {
      FRowKnown[i] = false;
    }
  }
}

void TShownFrame::Forget() {
  FFrame.reset();
  FRowKnown.clear();
}

}  // namespace lumaren
