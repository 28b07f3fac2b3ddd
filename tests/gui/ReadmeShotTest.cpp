// The README's send example beside the picture of what it draws: the node's
// redraw of that content, in the preferences' default look, must be the
// picture in docs/. LUMAREN_UPDATE_DOCS=1 writes the picture afresh instead.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QString>

#include "config/uPreferences.h"
#include "display/uDisplayLook.h"
#include "display/uDisplayPaint.h"
#include "platform/qt/QtTextCanvas.h"
#include "support/TDisplayContent.h"

namespace lumaren {
namespace {

// lumaren-ctl send "Gate|B12\nboarding|10:45", in a 960x540 window.
QImage SendExample() {
  TDisplayLineList list;
  test::FillLines(list, {{"Gate", "B12\r\nboarding", "10:45"}});
  const TDisplayLook look =
      ResolveDisplayLook(list, CON_BgColourDefault, CON_FontColourDefault, CON_FontNameDefault, false);
  QImage image(960, 540, QImage::Format_RGB32);
  QPainter painter(&image);
  platform::TQtTextCanvas canvas(painter);
  PaintDisplay(canvas, TRect{0, 0, image.width(), image.height()}, list, look);
  return image;
}

TEST(ReadmeShot, TheSendExampleDrawsThePictureInTheDocs) {
  const QString path = QStringLiteral(LUMAREN_SOURCE_DIR "/docs/send-example.png");
  const QImage drawn = SendExample();
  if (qgetenv("LUMAREN_UPDATE_DOCS") == "1") {
    ASSERT_TRUE(drawn.save(path));
  }
  const QImage stored(path);
  ASSERT_FALSE(stored.isNull()) << "run with LUMAREN_UPDATE_DOCS=1 to draw " << path.toStdString();
  EXPECT_TRUE(stored.convertToFormat(QImage::Format_RGB32) == drawn)
      << "the example draws differently now: look at it, then run with LUMAREN_UPDATE_DOCS=1";
}

}  // namespace
}  // namespace lumaren
