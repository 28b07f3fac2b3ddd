#include "display/uRowFit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "display/uDisplayPaint.h"

namespace lumaren {

using platform::TTextAlign;
using platform::TTextCanvas;

namespace {

// Rows that the measures at the reference height show clear by this much at
// the fitted size are not measured again at it: a real size rounds each
// glyph's advance (half a pixel each at most) and the line height, and
// hinting moves them by a few per cent.
constexpr int CON_SureWidthPercent = 3;
constexpr int CON_SureHeightPercent = 10;
constexpr int CON_SurePixels = 4;

// How many pixels the size may climb back after the shrink found one that
// fits, one measuring each.
constexpr int CON_ClimbSteps = 3;

constexpr std::array<TTextAlign, 3> CON_Aligns{TTextAlign::taLeft, TTextAlign::taCentre, TTextAlign::taRight};

// A row's texts by position (left, centre, right); empty where none.
std::array<const std::string*, 3> Texts(const TDisplayLine& line) {
  return {&line.TextLeft, &line.TextCentre, &line.TextRight};
}

// Measures in the canvas's current font, through the cache when there is one.
class TMeasurer {
 public:
  TMeasurer(TTextCanvas& canvas, TTextMeasureCache* cache) : FCanvas(canvas), FCache(cache) {}

  void SetFont(const std::string& face, std::int32_t height, bool measuring) {
    if (measuring) {
      FCanvas.SetMeasuringFont(face, height);
    } else {
      FCanvas.SetFont(face, height);
    }
    FContext = FCache ? TTextMeasureCache::WidthContext(FCanvas) : std::string();
  }
  int Width(const std::string& line) {
    return FCache ? FCache->Width(FContext, FCanvas, line) : FCanvas.TextWidth(line);
  }
  // The width of the widest text line of text.
  int BlockWidth(const std::string& text) {
    int widest = 0;
    for (const std::string& line : SplitTextLines(text)) widest = std::max(widest, Width(line));
    return widest;
  }
  int WrappedHeight(const TRect& r, const std::string& shown, TTextAlign align) {
    return FCache ? FCache->WrappedHeight(FCanvas, r, align, shown) : FCanvas.WrappedTextHeight(r, shown, align);
  }
  int LineHeight() { return FCanvas.LineHeight(); }

 private:
  TTextCanvas& FCanvas;
  TTextMeasureCache* FCache;
  std::string FContext;
};

// The width a row's texts need to stand apart, gap between each and the
// centre text (or between left and right without one); 0 for a text alone,
// which may use the row's whole width.
std::int64_t SideBySideWidth(const std::array<bool, 3>& present, const std::array<std::int64_t, 3>& widths,
                             std::int64_t gap) {
  if (present[1]) {
    if (!present[0] && !present[2]) return 0;
    // The centre text sits in the middle, so the wider side sets the need on
    // both sides.
    return widths[1] + 2 * (std::max(widths[0], widths[2]) + gap);
  }
  return present[0] && present[2] ? widths[0] + gap + widths[2] : 0;
}

// need (measured at the reference height) scaled to size, with room to spare
// for percent and slack pixels.
bool SurelyWithin(std::int64_t need, std::int32_t size, int percent, std::int64_t slack, int room) {
  const std::int64_t scaled = (need * size + FHeight - 1) / FHeight;
  return scaled * (100 + percent) / 100 + slack + CON_SurePixels <= room;
}

// The number of code points of text, an upper bound on its glyphs.
std::int64_t CodePoints(const std::string& text) {
  return std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
}

}  // namespace

std::int32_t RowFittedSize(TTextCanvas& canvas, const TRect& client, const TDisplayLineList& list,
                           const std::string& fontName, std::int32_t fitted, TTextMeasureCache* cache) {
  if (fitted <= 0) return fitted;
  TMeasurer measure(canvas, cache);
  const int count = list.Count();

  // First at the reference height, where the fit measured already: only the
  // rows that come near their limits are measured at a real size.
  std::vector<int> unsure;
  bool measuring = false;
  std::int64_t referenceLine = 0;
  std::int64_t referenceGap = 0;
  for (int i = 0; i < count; ++i) {
    const TRect row = RowRect(client, count, i);
    const auto texts = Texts(list.Items(i));
    std::array<bool, 3> present{};
    for (std::size_t p = 0; p < 3; ++p) present[p] = !texts[p]->empty();
    if (row.IsEmpty() || !(present[0] || present[1] || present[2])) continue;
    if (!measuring) {
      measure.SetFont(fontName, -FHeight, true);
      referenceLine = measure.LineHeight();
      referenceGap = measure.Width(" ");
      measuring = true;
    }
    std::array<std::int64_t, 3> widths{};
    std::int64_t lines = 0;
    std::int64_t widest = 0;
    std::int64_t glyphs = 0;
    for (std::size_t p = 0; p < 3; ++p) {
      if (!present[p]) continue;
      glyphs += CodePoints(*texts[p]);
      widths[p] = measure.BlockWidth(*texts[p]);
      widest = std::max(widest, widths[p]);
      lines = std::max<std::int64_t>(lines, static_cast<std::int64_t>(SplitTextLines(*texts[p]).size()));
    }
    // A text alone needs no room beside it, but one that might wrap might
    // grow taller than its row.
    const std::int64_t across = std::max(SideBySideWidth(present, widths, referenceGap), widest);
    if (!SurelyWithin(across, fitted, CON_SureWidthPercent, (glyphs + 1) / 2, row.Width()) ||
        !SurelyWithin(lines * referenceLine, fitted, CON_SureHeightPercent, lines, row.Height())) {
      unsure.push_back(i);
    }
  }
  if (unsure.empty()) return fitted;

  // Then at a real size, as the texts are drawn: the smallest ratio of room
  // to need over the unsure rows, 1 when every one fits.
  const auto room = [&](std::int32_t size) {
    measure.SetFont(fontName, FontHeightForSize(size), false);
    const std::int64_t gap = measure.Width(" ");
    double ratio = 1.0;
    for (const int i : unsure) {
      const TRect row = RowRect(client, count, i);
      const auto texts = Texts(list.Items(i));
      std::array<bool, 3> present{};
      std::array<std::int64_t, 3> widths{};
      for (std::size_t p = 0; p < 3; ++p) {
        present[p] = !texts[p]->empty();
        if (!present[p]) continue;
        widths[p] = measure.BlockWidth(*texts[p]);
        const int height = measure.WrappedHeight(row, NormalisedText(*texts[p]), CON_Aligns[p]);
        if (height > row.Height()) ratio = std::min(ratio, static_cast<double>(row.Height()) / height);
      }
      const std::int64_t across = SideBySideWidth(present, widths, gap);
      if (across > row.Width()) ratio = std::min(ratio, static_cast<double>(row.Width()) / static_cast<double>(across));
    }
    return ratio;
  };
  // Each shortfall shrinks the size by its proportion until none is left;
  // rounding and hinting may leave a pixel or two to win back after that.
  std::int32_t size = fitted;
  std::int32_t failing = 0;
  for (double ratio = room(size); ratio < 1.0; ratio = room(size)) {
    failing = size;
    if (size <= 1) return size;
    size = std::max(1, std::min(size - 1, static_cast<std::int32_t>(std::floor(size * ratio))));
  }
  for (int step = 0; step < CON_ClimbSteps && size + 1 < failing && room(size + 1) >= 1.0; ++step) ++size;
  return size;
}

}  // namespace lumaren
