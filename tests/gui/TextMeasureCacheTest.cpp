// The measurement cache over the Qt canvas gives the values of the Qt calls
// the canvas stands for, whatever it already holds and however full it gets.
// (Its generations and keys are checked on a fake canvas in the unit tests;
// that a redraw through it draws the same pixels, in
// PaintDisplayExactnessTest.)

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <string>

#include "display/uDisplayMetrics.h"
#include "display/uTextMeasureCache.h"
#include "platform/qt/QtGeometry.h"
#include "platform/qt/QtTextCanvas.h"

namespace lumaren {
namespace {

using platform::TTextAlign;

int Flags(TTextAlign align) {
  const int horizontal = align == TTextAlign::taLeft ? Qt::AlignLeft
                         : align == TTextAlign::taCentre ? Qt::AlignHCenter
                                                         : Qt::AlignRight;
  return horizontal | Qt::AlignTop | Qt::TextWordWrap;
}

TEST(TextMeasureCache, AFullCacheStartsAfreshAndStillMeasuresRight) {
  TTextMeasureCache cache;
  QImage image(400, 100, QImage::Format_RGB32);
  QPainter painter(&image);
  platform::TQtTextCanvas canvas(painter);
  canvas.SetFont("Arial", -40);
  for (int i = 0; i < CON_TextMeasureCacheSize + 10; ++i) {
    const std::string text = std::to_string(i) + " wide text";
    ASSERT_EQ(cache.Width(canvas, text), painter.fontMetrics().horizontalAdvance(QString::fromStdString(text))) << i;
  }
  const TRect r{0, 0, 120, 1000};
  for (const std::string text : {"short", "a text that wraps onto lines"}) {
    const int expected =
        painter.boundingRect(platform::ToQRect(r), Flags(TTextAlign::taCentre), QString::fromStdString(text)).height();
    EXPECT_EQ(cache.WrappedHeight(canvas, r, TTextAlign::taCentre, text), expected);
    EXPECT_EQ(cache.WrappedHeight(canvas, r, TTextAlign::taCentre, text), expected);
  }
}

TEST(TextMeasureCache, EveryMeasureIsTheOneItStandsFor) {
  // Each probe follows the others in one cache, so a key that leaves out
  // what a measure depends on returns an earlier probe's value.
  const struct {
    const char* why;
    bool measuring;
    int pixels;
    int width;
    TTextAlign align;
    const char* text;
  } probes[] = {
      {"wrapped in a narrow row", false, 40, 120, TTextAlign::taCentre, "a text that wraps onto lines"},
      {"the same in a wide row, on one line", false, 40, 2000, TTextAlign::taCentre, "a text that wraps onto lines"},
      {"the same at another size", false, 20, 2000, TTextAlign::taCentre, "a text that wraps onto lines"},
      {"the same aligned left", false, 40, 120, TTextAlign::taLeft, "a text that wraps onto lines"},
      {"the same in the measuring font", true, 40, 120, TTextAlign::taLeft, "a text that wraps onto lines"},
      {"a line break", false, 40, 2000, TTextAlign::taLeft, "two\nlines"},
  };
  TTextMeasureCache cache;
  QImage image(400, 100, QImage::Format_RGB32);
  QPainter painter(&image);
  platform::TQtTextCanvas canvas(painter);
  for (int pass = 0; pass < 2; ++pass) {
    for (const auto& p : probes) {
      SCOPED_TRACE(::testing::Message() << p.why << ", pass " << pass);
      if (p.measuring) {
        canvas.SetMeasuringFont("Arial", -p.pixels);
      } else {
        canvas.SetFont("Arial", -p.pixels);
      }
      const QString text = QString::fromUtf8(p.text);
      const TRect r{0, 0, p.width, 1000};
      EXPECT_EQ(cache.Width(canvas, p.text), painter.fontMetrics().horizontalAdvance(text));
      EXPECT_EQ(cache.WrappedHeight(canvas, r, p.align, p.text),
                painter.boundingRect(platform::ToQRect(r), Flags(p.align), text).height());
    }
  }
}

TEST(TextMeasureCache, TheContextNamesTheDevice) {
  // Measures on another density or resolution are kept apart.
  QImage normal(400, 100, QImage::Format_RGB32);
  QImage dense(800, 200, QImage::Format_RGB32);
  dense.setDevicePixelRatio(2);
  QImage fine(400, 100, QImage::Format_RGB32);
  fine.setDotsPerMeterY(fine.dotsPerMeterY() * 2);
  platform::TQtTextCanvas a(normal);
  platform::TQtTextCanvas b(dense);
  platform::TQtTextCanvas c(fine);
  for (platform::TQtTextCanvas* canvas : {&a, &b, &c}) canvas->SetMeasuringFont("Arial", -FHeight);
  EXPECT_NE(a.DeviceContext(), b.DeviceContext());
  EXPECT_NE(a.DeviceContext(), c.DeviceContext());
  EXPECT_NE(a.MeasureContext(), b.MeasureContext());
  EXPECT_NE(a.MeasureContext(), c.MeasureContext());
  platform::TQtTextCanvas again(normal);
  again.SetMeasuringFont("Arial", -FHeight);
  EXPECT_EQ(again.MeasureContext(), a.MeasureContext());
}

}  // namespace
}  // namespace lumaren
