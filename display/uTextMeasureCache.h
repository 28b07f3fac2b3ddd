#pragma once
// Remembers text measurements between redraws: the width of each text line
// at the reference height and the height of each text wrapped to its row.
// A flash tick, an expose, or a message that changes one line then measures
// only what is new. The values are those of the canvas calls they stand
// for, keyed by everything those depend on. It keeps two generations of at
// most CON_TextMeasureCacheSize entries each: when the newer is full it
// becomes the older and the oldest go, and a value found in the older moves
// to the newer. So it never grows without bound, and a board that changes a
// line per message keeps its other lines measured instead of measuring all
// of them again whenever the cache fills.

#include <string>
#include <unordered_map>

#include "display/uDisplayMetrics.h"
#include "platform/TextCanvas.h"

namespace lumaren {

inline constexpr int CON_TextMeasureCacheSize = 512;

// One kind of measure in the cache, in its two generations.
class TMeasureTable {
 public:
  // The value kept under key, or measure()'s, which is then kept.
  template <typename TMeasure>
  int Find(const std::string& key, TMeasure measure) {
    const auto found = FNewer.find(key);
    if (found != FNewer.end()) return found->second;
    const auto old = FOlder.find(key);
    const int value = old != FOlder.end() ? old->second : measure();
    Keep(key, value);
    return value;
  }

 private:
  void Keep(const std::string& key, int value);

  std::unordered_map<std::string, int> FNewer;
  std::unordered_map<std::string, int> FOlder;
};

class TTextMeasureCache {
 public:
  // canvas.TextWidth(text) in the canvas's current font.
  int Width(platform::TTextCanvas& canvas, const std::string& text);
  // The same for many texts in one font: the context (WidthContext) is made
  // once for all of them.
  static std::string WidthContext(platform::TTextCanvas& canvas);
  int Width(const std::string& context, platform::TTextCanvas& canvas, const std::string& text);
  // canvas.WrappedTextHeight(r, text, align), which depends on r only
  // through its width.
  int WrappedHeight(platform::TTextCanvas& canvas, const TRect& r, platform::TTextAlign align,
                    const std::string& text);

 private:
  static std::string Key(platform::TTextCanvas& canvas, const std::string& measure, const std::string& text);

  TMeasureTable FWidths;
  TMeasureTable FHeights;
};

}  // namespace lumaren
