#pragma once
// What the display painter needs of a toolkit's text drawing: one font and
// two colours at a time, text measured and drawn in rectangles, rectangles
// filled, and drawing kept inside the part of the window being repainted.
// The painter, its fit and its measurement cache are the core's; each
// toolkit writes only a canvas (platform/qt over a QPainter). The tests use
// a fake that measures by simple rules and records what is drawn.
//
// Coordinates are the device's logical pixels; a TRect's right and bottom
// are one past its last pixel. Texts are UTF-8 with every line break a
// "\n", and are drawn as they are: an "&" is itself, never a mnemonic.

#include <cstdint>
#include <string>

#include "display/uDisplayMetrics.h"
#include "display/uRegion.h"
#include "protocol/uXMLHelpers.h"

#ifdef _WIN32
// windows.h names DrawText as a macro for DrawTextW; it comes first here and
// loses that macro, so TTextCanvas::DrawText is one name in every file.
#include <windows.h>
#undef DrawText
#endif

namespace lumaren::platform {

enum class TTextAlign { taLeft, taCentre, taRight };

class TTextCanvas {
 public:
  virtual ~TTextCanvas() = default;
  TTextCanvas(const TTextCanvas&) = delete;
  TTextCanvas& operator=(const TTextCanvas&) = delete;

  // The font of the measures and draws that follow: face at regular weight,
  // not italic. height as FontHeightForSize gives it: negative a character
  // height in pixels, positive a cell height (ascent plus descent), 0 the
  // toolkit's default height.
  virtual void SetFont(const std::string& face, std::int32_t height) = 0;
  // The same for a font that is only measured, never drawn with, so a
  // toolkit may measure it with a faster engine.
  virtual void SetMeasuringFont(const std::string& face, std::int32_t height) = 0;
  // The glyphs' colour, and the colour of the text cells that DrawText fills.
  virtual void SetColours(TColor text, TColor background) = 0;

  // The advance width of one line of text.
  virtual int TextWidth(const std::string& line) = 0;
  // The height of text wrapped at word breaks to r's width and aligned by
  // align, as DrawText would lay it out in r.
  virtual int WrappedTextHeight(const TRect& r, const std::string& text, TTextAlign align) = 0;
  // The height of one line of the font: two lines take at least twice this.
  virtual int LineHeight() = 0;
  // Names what the measures depend on besides the text and the rectangle:
  // the font as the device realises it, the device's density and
  // resolution. Measures under equal contexts are equal.
  virtual std::string MeasureContext() = 0;
  // Names the device's density and resolution alone.
  virtual std::string DeviceContext() = 0;

  // Draws text wrapped at word breaks to r's width, aligned by align, from
  // r's top and clipped to r. With fillCell the text's cells are filled with
  // the background colour first, so that it covers what it is drawn over.
  virtual void DrawText(const TRect& r, const std::string& text, TTextAlign align, bool fillCell) = 0;
  virtual void FillRect(const TRect& r, TColor colour) = 0;
  // Keeps the draws and fills that follow inside region (and inside any
  // limit the canvas was made with) until ClearClip.
  virtual void SetClip(const TRegion& region) = 0;
  virtual void ClearClip() = 0;

 protected:
  TTextCanvas() = default;
};

}  // namespace lumaren::platform
