// The measurement cache gives the values of the canvas calls it stands for,
// whatever it already holds and however full it gets, and measures a text
// in use only once. (That a redraw through it draws the same pixels is
// checked in PaintDisplayExactnessTest.)

#include <gtest/gtest.h>

#include <string>

#include "display/uTextMeasureCache.h"
#include "support/TFakeTextCanvas.h"

namespace lumaren {
namespace {

using platform::TTextAlign;
using test::TFakeTextCanvas;

TEST(TextMeasureCache, AFullCacheStartsAfreshAndStillMeasuresRight) {
  TTextMeasureCache cache;
  TFakeTextCanvas canvas;
  canvas.SetFont("Arial", -40);
  for (int i = 0; i < CON_TextMeasureCacheSize + 10; ++i) {
    const std::string text = std::to_string(i) + " wide text";
    ASSERT_EQ(cache.Width(canvas, text), canvas.TextWidth(text)) << i;
  }
  const TRect r{0, 0, 120, 1000};
  for (const std::string text : {"short", "a text that wraps onto lines"}) {
    EXPECT_EQ(cache.WrappedHeight(canvas, r, TTextAlign::taCentre, text),
              canvas.WrappedTextHeight(r, text, TTextAlign::taCentre));
    EXPECT_EQ(cache.WrappedHeight(canvas, r, TTextAlign::taCentre, text),
              canvas.WrappedTextHeight(r, text, TTextAlign::taCentre));
  }
}

TEST(TextMeasureCache, TextInUseStaysMeasuredWhileOtherTextComesAndGoes) {
  // A board whose first line changes with every message: the other lines
  // are measured once, however many messages come; a text not seen for two
  // generations is measured again, so the cache stays bounded.
  TMeasureTable table;
  int steadyMeasures = 0;
  int oldMeasures = 0;
  const auto steady = [&] { return table.Find("steady", [&] { return ++steadyMeasures, 7; }); };
  const auto old = [&] { return table.Find("old", [&] { return ++oldMeasures, 9; }); };
  EXPECT_EQ(old(), 9);
  for (int message = 0; message < 10 * CON_TextMeasureCacheSize; ++message) {
    EXPECT_EQ(table.Find(std::to_string(message), [message] { return message; }), message);
    ASSERT_EQ(steady(), 7);
  }
  EXPECT_EQ(steadyMeasures, 1);
  EXPECT_EQ(old(), 9);
  EXPECT_EQ(oldMeasures, 2);
}

TEST(TextMeasureCache, EveryMeasureIsTheOneItStandsFor) {
  // Each probe follows the others in one cache, so a key that leaves out
  // what a measure depends on returns an earlier probe's value, or measures
  // nothing where the canvas must be asked. The second pass finds every
  // value kept.
  const struct {
    const char* why;
    const char* device;
    bool measuring;
    int height;
    int width;
    TTextAlign align;
    const char* text;
    bool newWidth;
  } probes[] = {
      {"wrapped in a narrow row", "1 96", false, -40, 120, TTextAlign::taCentre, "a text that wraps onto lines",
       true},
      {"the same in a wide row, on one line (its width is known)", "1 96", false, -40, 2000, TTextAlign::taCentre,
       "a text that wraps onto lines", false},
      {"the same at another size", "1 96", false, -20, 120, TTextAlign::taCentre, "a text that wraps onto lines",
       true},
      {"the same aligned left (its width is known)", "1 96", false, -20, 120, TTextAlign::taLeft,
       "a text that wraps onto lines", false},
      {"the same in the measuring font", "1 96", true, -20, 120, TTextAlign::taLeft,
       "a text that wraps onto lines", true},
      {"the same on a denser device", "2 96", true, -20, 120, TTextAlign::taLeft, "a text that wraps onto lines",
       true},
      {"a line break", "1 96", false, -40, 2000, TTextAlign::taLeft, "two\nlines", true},
  };
  TTextMeasureCache cache;
  TFakeTextCanvas fresh;
  for (int pass = 0; pass < 2; ++pass) {
    for (const auto& p : probes) {
      SCOPED_TRACE(::testing::Message() << p.why << ", pass " << pass);
      // The fake's rules ignore the device; a canvas whose measures depend
      // on it names it in its context.
      TFakeTextCanvas canvas(p.device);
      if (p.measuring) {
        canvas.SetMeasuringFont("Arial", p.height);
        fresh.SetMeasuringFont("Arial", p.height);
      } else {
        canvas.SetFont("Arial", p.height);
        fresh.SetFont("Arial", p.height);
      }
      const std::string text = p.text;
      const TRect r{0, 0, p.width, 1000};
      EXPECT_EQ(cache.Width(canvas, text), fresh.TextWidth(text));
      EXPECT_EQ(canvas.Measures, pass == 0 && p.newWidth ? 1 : 0) << "width measured afresh exactly when new";
      EXPECT_EQ(cache.WrappedHeight(canvas, r, p.align, text), fresh.WrappedTextHeight(r, text, p.align));
      EXPECT_EQ(canvas.Measures, (pass == 0 && p.newWidth ? 1 : 0) + (pass == 0 ? 1 : 0))
          << "height measured afresh exactly when new";
    }
  }
}

TEST(TextMeasureCache, WidthsOfOnePaintShareOneContext) {
  TTextMeasureCache cache;
  TFakeTextCanvas canvas;
  canvas.SetMeasuringFont("Arial", -1000);
  const std::string context = TTextMeasureCache::WidthContext(canvas);
  EXPECT_EQ(cache.Width(context, canvas, "AAAA"), cache.Width(canvas, "AAAA"));
  EXPECT_EQ(canvas.Measures, 1);
  // The context names the font: another font measures afresh.
  canvas.SetMeasuringFont("Arial", -500);
  EXPECT_NE(TTextMeasureCache::WidthContext(canvas), context);
  EXPECT_EQ(cache.Width(canvas, "AAAA"), TFakeTextCanvas::WidthFor("AAAA", 500));
  EXPECT_EQ(canvas.Measures, 2);
}

}  // namespace
}  // namespace lumaren
