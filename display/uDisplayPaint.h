#pragma once
// The redraw of the display over a text canvas: the window colour, the font
// fitted to the window, one row per display line with its left, centre and
// right texts. Everything works in the canvas's logical pixels, so a
// high-density device shows the same layout with finer glyphs.

#include <cstdint>
#include <optional>
#include <string>

#include "display/uDisplayLine.h"
#include "display/uDisplayLook.h"
#include "display/uDisplayMetrics.h"
#include "display/uRegion.h"
#include "display/uRowFit.h"
#include "display/uTextMeasureCache.h"
#include "platform/TextCanvas.h"

namespace lumaren {

// Text with every CR LF, lone CR and lone LF turned into "\n", the break a
// canvas lays out.
std::string NormalisedText(const std::string& text);

// Draws s (breaks as NormalisedText leaves them) inside r on its filled
// text cells, aligned horizontally by align, centred vertically with an odd
// pixel below; text taller than r starts at r's top and is clipped at r's
// bottom. Uses the canvas's font and colours; measures through cache when
// one is given.
void DrawTextAligned(platform::TTextCanvas& canvas, const TRect& r, const std::string& s, platform::TTextAlign align,
                     TTextMeasureCache* cache = nullptr);

// The size that fills client with list's text (FittedTextSize: the character
// height, or 0 and below for the special heights); nothing for an empty
// list. Leaves the canvas with the measuring font. A cache, when given,
// spares measuring again what an earlier call measured.
std::optional<std::int32_t> FittedDisplaySize(platform::TTextCanvas& canvas, const TRect& client,
                                              const TDisplayLineList& list, const std::string& fontName,
                                              TTextMeasureCache* cache = nullptr);

// The size a redraw draws at: FittedDisplaySize, shrunk where a row's texts
// would run into each other or out of the row (RowFittedSize).
std::optional<std::int32_t> DisplayTextSize(platform::TTextCanvas& canvas, const TRect& client,
                                            const TDisplayLineList& list, const std::string& fontName,
                                            TTextMeasureCache* cache = nullptr);

// Everything a redraw does after the colours are chosen: fills client with
// the window colour, fits the font to client and draws one row per display
// line, its texts over the window colour. Returns the size drawn at
// (DisplayTextSize), nothing for an empty list.
std::optional<std::int32_t> PaintDisplay(platform::TTextCanvas& canvas, const TRect& client,
                                         const TDisplayLineList& list, const TDisplayLook& look,
                                         TTextMeasureCache* cache = nullptr);

// The same redraw limited to region: the pixels inside it are those of the
// whole redraw, the rest are left alone, and rows outside it cost nothing.
// Every row keeps its text inside its own rectangle (RowRect), so a redraw of
// the rows whose text changed updates a window completely.
std::optional<std::int32_t> PaintDisplay(platform::TTextCanvas& canvas, const TRect& client, const TRegion& region,
                                         const TDisplayLineList& list, const TDisplayLook& look,
                                         TTextMeasureCache* cache = nullptr);

}  // namespace lumaren
