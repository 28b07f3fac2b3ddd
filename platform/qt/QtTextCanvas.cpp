#include "platform/qt/QtTextCanvas.h"

#include <QByteArray>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPaintDevice>
#include <QPainter>
#include <QTransform>
#include <QtGlobal>

#include <algorithm>
#include <cmath>

#include "display/uDisplayMetrics.h"
#include "platform/qt/QtColour.h"
#include "platform/qt/QtGeometry.h"

namespace lumaren::platform {

namespace {

// What Qt's FreeType engine renders into its own glyph cache at most, in
// device pixels.
constexpr qreal CON_FreeTypeCachedGlyphSize = 64;

// Whether ConfigureGlyphCache switched the FreeType engine's own glyph cache
// off; only a switch that it made is undone below.
bool FreeTypeCacheSwitchedOff() {
  return qgetenv("QT_NO_FT_CACHE") == "1" &&
         qEnvironmentVariableIntValue("QT_MAX_CACHED_GLYPH_SIZE") > CON_FreeTypeCachedGlyphSize;
}

// Whether text of pixelSize drawn at scale device pixels per logical pixel
// should keep the FreeType engine's own glyph cache. ConfigureGlyphCache
// switches that cache off, because the engine leaves glyphs above 64 device
// pixels out of it; but for many small glyphs it is several times faster
// than the paint engine's cache, which asks FreeType for every glyph's
// metrics at every draw.
bool KeepsFreeTypeCache(qreal scale, int pixelSize) {
  return pixelSize > 0 && pixelSize * scale <= CON_FreeTypeCachedGlyphSize && FreeTypeCacheSwitchedOff();
}

// Fonts made inside this scope keep the FreeType engine's own glyph cache:
// the engine reads the setting once, when a face is first used at a size.
// The fonts chosen in the scope carry a mark of their own (a style strategy
// that draws nothing differently), so the engines made for them serve only
// what the scope was entered for: draws that KeepsFreeTypeCache allowed,
// never the same size drawn larger on a denser device, and measuring at the
// reference height, which the engine's cache makes about four times faster
// and which is never drawn. The canvas enters it around each call that may
// make an engine, so no other text of the program is drawn inside it.
class TFreeTypeCacheScope {
 public:
  explicit TFreeTypeCacheScope(bool active) : FActive(active) {
    if (FActive) qunsetenv("QT_NO_FT_CACHE");
  }
  ~TFreeTypeCacheScope() {
    if (FActive) qputenv("QT_NO_FT_CACHE", "1");
  }
  TFreeTypeCacheScope(const TFreeTypeCacheScope&) = delete;
  TFreeTypeCacheScope& operator=(const TFreeTypeCacheScope&) = delete;

  void Mark(QFont& font) const {
    if (FActive) font.setStyleStrategy(QFont::PreferQuality);
  }

 private:
  bool FActive;
};

// Word wrap from the rectangle's top; no mnemonic flag is ever set, so an
// "&" is drawn as itself.
int Flags(TTextAlign align) {
  const int horizontal = align == TTextAlign::taLeft     ? Qt::AlignLeft
                         : align == TTextAlign::taCentre ? Qt::AlignHCenter
                                                         : Qt::AlignRight;
  return horizontal | Qt::AlignTop | Qt::TextWordWrap;
}

}  // namespace

void ConfigureGlyphCache() {
  if (qEnvironmentVariableIsEmpty("QT_MAX_CACHED_GLYPH_SIZE")) {
    qputenv("QT_MAX_CACHED_GLYPH_SIZE", QByteArray::number(CON_MaxCachedGlyphSize));
  }
  if (qEnvironmentVariableIsEmpty("QT_NO_FT_CACHE")) qputenv("QT_NO_FT_CACHE", "1");
}

QFont DisplayFont(const QString& fontName, std::int32_t height) {
  QFont font(fontName);
  font.setWeight(QFont::Normal);
  font.setItalic(false);
  if (height < 0) {
    font.setPixelSize(-height);
  } else if (height > 0) {
    // A cell height: scale the em size so that ascent plus descent comes to
    // the height asked for. The face's proportions are read at the reference
    // height, where rounding in the metrics is negligible.
    font.setPixelSize(FHeight);
    const QFontMetricsF reference(font);
    const double cell = reference.ascent() + reference.descent();
    const auto pixels = cell > 0 ? Round(height * static_cast<double>(FHeight) / cell) : height;
    font.setPixelSize(static_cast<int>(std::max<std::int64_t>(pixels, 1)));
  } else {
    const QFont application = QGuiApplication::font();
    if (application.pixelSize() > 0) {
      font.setPixelSize(application.pixelSize());
    } else {
      font.setPointSizeF(application.pointSizeF());
    }
  }
  return font;
}

TQtTextCanvas::TQtTextCanvas(QPainter& painter)
    : FPainter(&painter), FDevice(*painter.device()), FFont(painter.font()) {
  FMetrics.emplace(FFont, &FDevice);
  FPainter->save();
  if (FPainter->hasClipping()) FOuterClip = FPainter->clipRegion();
}

TQtTextCanvas::TQtTextCanvas(const QPaintDevice& device) : FDevice(device) { FMetrics.emplace(FFont, &FDevice); }

TQtTextCanvas::~TQtTextCanvas() {
  if (FPainter) FPainter->restore();
}

void TQtTextCanvas::ChooseFont(const std::string& face, std::int32_t height, bool keepsFreeTypeCache) {
  // The fit and the draw often ask for the font they already have; making
  // it again costs a font lookup and new metrics.
  if (FChosen && FChosen->Face == face && FChosen->Height == height &&
      FChosen->KeepsFreeTypeCache == keepsFreeTypeCache) {
    return;
  }
  FChosen = TChosenFont{face, height, keepsFreeTypeCache};
  const TFreeTypeCacheScope freeTypeCache(keepsFreeTypeCache);
  FFont = DisplayFont(QString::fromStdString(face), height);
  freeTypeCache.Mark(FFont);
  FKeepsFreeTypeCache = keepsFreeTypeCache;
  FMetrics.emplace(FFont, &FDevice);
  FLineHeight.reset();
  FMeasureContext.clear();
  if (FPainter) FPainter->setFont(FFont);
}

void TQtTextCanvas::SetFont(const std::string& face, std::int32_t height) {
  const qreal scale = FPainter ? std::sqrt(std::abs(FPainter->deviceTransform().determinant()))
                               : FDevice.devicePixelRatioF();
  ChooseFont(face, height, height < 0 && KeepsFreeTypeCache(scale, -height));
}

void TQtTextCanvas::SetMeasuringFont(const std::string& face, std::int32_t height) {
  ChooseFont(face, height, FreeTypeCacheSwitchedOff());
}

void TQtTextCanvas::SetColours(TColor text, TColor background) {
  if (!FPainter) return;
  FPainter->setPen(TColorToQColor(text));
  FPainter->setBackground(TColorToQColor(background));
}

int TQtTextCanvas::TextWidth(const std::string& line) {
  const TFreeTypeCacheScope freeTypeCache(FKeepsFreeTypeCache);
  return FMetrics->horizontalAdvance(QString::fromStdString(line));
}

int TQtTextCanvas::WrappedTextHeight(const TRect& r, const std::string& text, TTextAlign align) {
  const TFreeTypeCacheScope freeTypeCache(FKeepsFreeTypeCache);
  const QString s = QString::fromStdString(text);
  if (FPainter) return FPainter->boundingRect(ToQRect(r), Flags(align), s).height();
  return FMetrics->boundingRect(ToQRect(r), Flags(align), s).height();
}

int TQtTextCanvas::LineHeight() {
  if (!FLineHeight) {
    const TFreeTypeCacheScope freeTypeCache(FKeepsFreeTypeCache);
    FLineHeight = FPainter ? FPainter->fontMetrics().height() : FMetrics->height();
  }
  return *FLineHeight;
}

std::string TQtTextCanvas::MeasureContext() {
  // The font's key names its face, size and style; the device part picks
  // the metrics of the device.
  if (FMeasureContext.empty()) FMeasureContext = FFont.key().toStdString() + '\x1f' + DeviceContext();
  return FMeasureContext;
}

std::string TQtTextCanvas::DeviceContext() {
  return (QString::number(FDevice.devicePixelRatioF()) + QLatin1Char(' ') + QString::number(FDevice.logicalDpiY()))
      .toStdString();
}

void TQtTextCanvas::DrawText(const TRect& r, const std::string& text, TTextAlign align, bool fillCell) {
  if (!FPainter) return;
  const TFreeTypeCacheScope freeTypeCache(FKeepsFreeTypeCache);
  const QRect t = ToQRect(r);
  FPainter->save();
  FPainter->setBackgroundMode(fillCell ? Qt::OpaqueMode : Qt::TransparentMode);
  // Qt clips only when the text overflows; the clip keeps text that is
  // taller than the rectangle (or words wider than it) inside it.
  FPainter->setClipRect(t, Qt::IntersectClip);
  FPainter->drawText(t, Flags(align), QString::fromStdString(text));
  FPainter->restore();
}

void TQtTextCanvas::FillRect(const TRect& r, TColor colour) {
  if (FPainter) FPainter->fillRect(ToQRect(r), TColorToQColor(colour));
}

void TQtTextCanvas::SetClip(const TRegion& region) {
  if (!FPainter) return;
  QRegion clip = ToQRegion(region);
  if (FOuterClip) clip &= *FOuterClip;
  FPainter->setClipRegion(clip);
}

void TQtTextCanvas::ClearClip() {
  if (!FPainter) return;
  if (FOuterClip) {
    FPainter->setClipRegion(*FOuterClip);
  } else {
    FPainter->setClipping(false);
  }
}

}  // namespace lumaren::platform
