#pragma once
// The display's text canvas over a QPainter: the main window's paint
// handler, a QImage in the tests, a benchmark. It also holds the glyph-cache
// settings that make large fitted text cheap to draw, and the rule that
// gives small text the FreeType engine's own cache back.

#include <QFont>
#include <QFontMetrics>
#include <QRegion>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

#include "platform/TextCanvas.h"

class QPaintDevice;
class QPainter;

namespace lumaren::platform {

// The largest glyph, in pixels, that the toolkit keeps rendered between
// draws. Qt's own limit is 64 pixels: every larger glyph is filled as a path
// on every draw, which made a redraw of a few fitted lines cost tens of
// milliseconds instead of one or two.
inline constexpr int CON_MaxCachedGlyphSize = 1000;

// Raises the toolkit's glyph-cache limit to CON_MaxCachedGlyphSize unless the
// environment already sets QT_MAX_CACHED_GLYPH_SIZE, and, unless
// QT_NO_FT_CACHE is set too, makes fonts keep their glyphs in the paint
// engine's cache rather than the FreeType engine's: the FreeType engine
// renders no glyph above 64 pixels into its own cache, so with the raised
// limit alone large text would not be drawn at all. The large glyphs then
// come from FreeType's rasteriser instead of Qt's path filler: the same
// shapes in the same places, with edge pixels shaded slightly differently.
// (The canvas gives small text the FreeType engine's own cache back, which
// is the faster for many small glyphs.) Qt reads these settings before the
// first text is drawn, so this goes before the application object is made;
// the program and the tests that draw call it alike.
void ConfigureGlyphCache();

// The font for a face and a height in the convention of TTextCanvas::SetFont:
// regular weight, no italics; negative a character (em) height in pixels,
// positive a cell height (ascent plus descent; at least one pixel), 0 the
// application font's size.
QFont DisplayFont(const QString& fontName, std::int32_t height);

class TQtTextCanvas : public TTextCanvas {
 public:
  // Measures and draws with painter, which stays active while the canvas
  // lives; what the canvas sets on the painter is undone when it ends.
  explicit TQtTextCanvas(QPainter& painter);
  // Measures as a painter on device would, and draws nothing: the fit of a
  // frame outside a paint.
  explicit TQtTextCanvas(const QPaintDevice& device);
  ~TQtTextCanvas() override;

  void SetFont(const std::string& face, std::int32_t height) override;
  void SetMeasuringFont(const std::string& face, std::int32_t height) override;
  void SetColours(TColor text, TColor background) override;
  int TextWidth(const std::string& line) override;
  int WrappedTextHeight(const TRect& r, const std::string& text, TTextAlign align) override;
  int LineHeight() override;
  std::string MeasureContext() override;
  std::string DeviceContext() override;
  void DrawText(const TRect& r, const std::string& text, TTextAlign align, bool fillCell) override;
  void FillRect(const TRect& r, TColor colour) override;
  void SetClip(const TRegion& region) override;
  void ClearClip() override;

 private:
  void ChooseFont(const std::string& face, std::int32_t height, bool keepsFreeTypeCache);

  QPainter* FPainter = nullptr;
  const QPaintDevice& FDevice;
  QFont FFont;
  std::optional<QFontMetrics> FMetrics;
  // Whether FFont's engines are made with the FreeType engine's own cache.
  bool FKeepsFreeTypeCache = false;
  // What FFont was chosen for, once one was.
  struct TChosenFont {
    std::string Face;
    std::int32_t Height;
    bool KeepsFreeTypeCache;
  };
  std::optional<TChosenFont> FChosen;
  std::optional<int> FLineHeight;
  std::string FMeasureContext;
  // The painter's own clip when the canvas was made; SetClip stays inside it.
  std::optional<QRegion> FOuterClip;
};

}  // namespace lumaren::platform
