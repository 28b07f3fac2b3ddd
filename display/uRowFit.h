#pragma once
// The fitted size made safe for every row. The fit sizes the font to the
// widest joined text line and to the text lines of the whole content, but
// each row's texts are placed on their own: a long left text could run under
// the centre one, and a row of several text lines could be taller than its
// share of the window. Where neither happens at the fitted size, it stays;
// otherwise it shrinks until every row's texts stand apart and fit its
// rectangle.

#include <cstdint>

#include "display/uDisplayLine.h"
#include "display/uDisplayMetrics.h"
#include "display/uTextMeasureCache.h"
#include "platform/TextCanvas.h"

namespace lumaren {

// The largest size, at most fitted, at which in every row of list in client
// the left text ends and the right text starts at least one space's width
// (at that size) from the centre text, the left and right texts stay that far
// apart when there is no centre text, and every text, wrapped as it is drawn,
// is no taller than its row's rectangle. Rows without room for text are left
// out; sizes of 0 and below (the special heights) are kept. Leaves the canvas
// with the measuring font or with a drawing font, whichever it measured last.
std::int32_t RowFittedSize(platform::TTextCanvas& canvas, const TRect& client, const TDisplayLineList& list,
                           const std::string& fontName, std::int32_t fitted, TTextMeasureCache* cache = nullptr);

}  // namespace lumaren
