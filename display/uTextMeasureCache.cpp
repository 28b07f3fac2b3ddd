/*
 * Caches text widths and wrapped heights in two-generation tables. Each key joins the canvas's
 * MeasureContext, a measure descriptor and the text, separated by '\x1f'.
 */
#include "display/uTextMeasureCache.h"

#include <utility>

namespace lumaren {

void TMeasureTable::Keep(const std::string& key, int value) {
  // Once the newer generation reaches 512 entries it replaces the older one, and the previous
  // older entries are dropped. Each table therefore holds at most 1024 entries.
  if (FNewer.size() >= static_cast<std::size_t>(CON_TextMeasureCacheSize)) {
    FOlder = std::move(FNewer);
    FNewer.clear();
  }
  FNewer.emplace(key, value);
}

std::string TTextMeasureCache::Key(platform::TTextCanvas& canvas, const std::string& measure,
                                   const std::string& text) {
  return canvas.MeasureContext() + '\x1f' + measure + '\x1f' + text;
}

int TTextMeasureCache::Width(platform::TTextCanvas& canvas, const std::string& text) {
  return Width(WidthContext(canvas), canvas, text);
}

std::string TTextMeasureCache::WidthContext(platform::TTextCanvas& canvas) {
  return Key(canvas, std::string(), std::string());
}

int TTextMeasureCache::Width(const std::string& context, platform::TTextCanvas& canvas, const std::string& text) {
  // The context already ends with the separator after an empty measure, so appending the text
  // gives the same key Key would build.
  return FWidths.Find(context + text, [&] { return canvas.TextWidth(text); });
}

int TTextMeasureCache::WrappedHeight(platform::TTextCanvas& canvas, const TRect& r, platform::TTextAlign align,
                                     const std::string& text) {
  // The key includes only the width and alignment, not r's height or position. Rows of equal width
  // therefore share entries.
  const std::string key =
      Key(canvas, std::to_string(r.Width()) + ' ' + std::to_string(static_cast<int>(align)), text);
  return FHeights.Find(key, [&] { return canvas.WrappedTextHeight(r, text, align); });
}

}  // namespace lumaren
