#include "display/uDisplayPaint.h"

#include <algorithm>
#include <vector>

namespace lumaren {

using platform::TTextAlign;
using platform::TTextCanvas;

namespace {

// The width of the widest text line in the canvas's font; 0 when no line
// has any text.
std::int64_t WidestTextLine(TTextCanvas& canvas, const TDisplayLineList& list, TTextMeasureCache* cache) {
  const std::string context = cache ? TTextMeasureCache::WidthContext(canvas) : std::string();
  std::int64_t widest = 0;
  for (int i = 0; i < list.Count(); ++i) {
    for (const std::string& text : SplitTextLines(list.Items(i).Text())) {
      const int width = cache ? cache->Width(context, canvas, text) : canvas.TextWidth(text);
      widest = std::max<std::int64_t>(widest, width);
    }
  }
  return widest;
}

// The height of s wrapped to r's width, measured as it is drawn.
int TextHeight(TTextCanvas& canvas, const TRect& r, const std::string& s, TTextAlign align,
               TTextMeasureCache* cache) {
  return cache ? cache->WrappedHeight(canvas, r, align, s) : canvas.WrappedTextHeight(r, s, align);
}

// The one text of a row, drawn as DrawTextAligned draws it. When it lays out
// as one line, its cell is not filled first: the cell would be filled with
// the window colour over the window colour, and no other text of the row
// and no later line of its own could cover its glyphs, so the pixels are the
// same. Filling the cells was a sizeable part of a paint.
void DrawAlone(TTextCanvas& canvas, const TRect& row, const TDisplayLine& line, TTextMeasureCache* cache) {
  const bool left = !line.TextLeft.empty();
  const bool centre = !line.TextCentre.empty();
  const std::string s = NormalisedText(left ? line.TextLeft : centre ? line.TextCentre : line.TextRight);
  const TTextAlign align = left ? TTextAlign::taLeft : centre ? TTextAlign::taCentre : TTextAlign::taRight;
  const int textHeight = TextHeight(canvas, row, s, align, cache);
  // Two lines are at least twice the font's height.
  const bool oneLine = s.find('\n') == std::string::npos && textHeight < canvas.LineHeight() * 3 / 2;
  canvas.DrawText(VerticallyCentred(row, textHeight), s, align, !oneLine);
}

// A text of a row of several, placed as DrawTextAligned places it but drawn
// without its cell.
void DrawOver(TTextCanvas& canvas, const TRect& row, const std::string& s, TTextAlign align,
              TTextMeasureCache* cache) {
  if (row.Width() <= 0 || row.Height() <= 0) return;
  canvas.DrawText(VerticallyCentred(row, TextHeight(canvas, row, s, align, cache)), s, align, false);
}

// A partial redraw keeps the canvas inside its region until it ends.
class TClipScope {
 public:
  TClipScope(TTextCanvas& canvas, const TRegion& region, bool active) : FCanvas(canvas), FActive(active) {
    if (FActive) FCanvas.SetClip(region);
  }
  ~TClipScope() {
    if (FActive) FCanvas.ClearClip();
  }
  TClipScope(const TClipScope&) = delete;
  TClipScope& operator=(const TClipScope&) = delete;

 private:
  TTextCanvas& FCanvas;
  bool FActive;
};

}  // namespace

std::string NormalisedText(const std::string& text) {
  std::string s;
  s.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') {
      s += text[i];
      continue;
    }
    s += '\n';
    if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
  }
  return s;
}

void DrawTextAligned(TTextCanvas& canvas, const TRect& r, const std::string& s, TTextAlign align,
                     TTextMeasureCache* cache) {
  // Nothing of the text could show in an empty rectangle, and laying out
  // word-wrapped text in a width of zero or less is pointless work.
  if (r.Width() <= 0 || r.Height() <= 0) return;
  canvas.DrawText(VerticallyCentred(r, TextHeight(canvas, r, s, align, cache)), s, align, true);
}

std::optional<std::int32_t> FittedDisplaySize(TTextCanvas& canvas, const TRect& client,
                                              const TDisplayLineList& list, const std::string& fontName,
                                              TTextMeasureCache* cache) {
  if (list.Count() == 0) return std::nullopt;
  // Every text line is measured once, at the reference character height.
  canvas.SetMeasuringFont(fontName, -FHeight);
  const std::int64_t widest = WidestTextLine(canvas, list, cache);
  return FittedTextSize(client.Height(), client.Width(), list.TotalLineCount(), widest);
}

std::optional<std::int32_t> DisplayTextSize(TTextCanvas& canvas, const TRect& client, const TDisplayLineList& list,
                                            const std::string& fontName, TTextMeasureCache* cache) {
  const std::optional<std::int32_t> fitted = FittedDisplaySize(canvas, client, list, fontName, cache);
  if (!fitted) return fitted;
  return RowFittedSize(canvas, client, list, fontName, *fitted, cache);
}

std::optional<std::int32_t> PaintDisplay(TTextCanvas& canvas, const TRect& client, const TDisplayLineList& list,
                                         const TDisplayLook& look, TTextMeasureCache* cache) {
  return PaintDisplay(canvas, client, TRegion(client), list, look, cache);
}

std::optional<std::int32_t> PaintDisplay(TTextCanvas& canvas, const TRect& client, const TRegion& region,
                                         const TDisplayLineList& list, const TDisplayLook& look,
                                         TTextMeasureCache* cache) {
  const TRegion area = region.Intersected(client);
  const bool whole = area.Covers(client);
  const TClipScope clip(canvas, area, !whole);
  for (const TRect& r : area.Rects()) canvas.FillRect(r, look.WindowColour);
  const std::optional<std::int32_t> size = DisplayTextSize(canvas, client, list, look.FontName, cache);
  if (!size) return size;
  canvas.SetFont(look.FontName, FontHeightForSize(*size));
  canvas.SetColours(look.FontColour, look.WindowColour);

  for (int i = 0; i < list.Count(); ++i) {
    const TDisplayLine& line = list.Items(i);
    const TRect row = RowRect(client, list.Count(), i);
    if (!whole && !area.Intersects(row)) continue;
    const int texts = !line.TextLeft.empty() + !line.TextCentre.empty() + !line.TextRight.empty();
    if (texts == 1 && row.Width() > 0 && row.Height() > 0) {
      DrawAlone(canvas, row, line, cache);
      continue;
    }
    // The texts of a row go over the window colour filled above: a filled
    // cell would wipe the glyphs of a text drawn before it.
    if (!line.TextLeft.empty()) DrawOver(canvas, row, NormalisedText(line.TextLeft), TTextAlign::taLeft, cache);
    if (!line.TextCentre.empty()) DrawOver(canvas, row, NormalisedText(line.TextCentre), TTextAlign::taCentre, cache);
    if (!line.TextRight.empty()) DrawOver(canvas, row, NormalisedText(line.TextRight), TTextAlign::taRight, cache);
  }
  return size;
}

}  // namespace lumaren
