/*
 * Paints the program's icon with QPainter at six pixel sizes and gathers them in one QIcon, so
 * each size is drawn at its own resolution rather than scaled from one bitmap.
 */
#include "display/WindowIcon.h"

#include <QPainter>
#include <QPixmap>

namespace lumaren {

namespace {

// The picture on a 64 x 64 grid, as in dist/lumaren.svg.
QPixmap Painted(int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing, true);
  // Maps the 64-unit grid onto the pixmap; a size of 16 gives a scale of 0.25, so the 56-unit
  // square spans 14 pixels.
  painter.scale(size / 64.0, size / 64.0);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0x1D, 0x25, 0x30));
  painter.drawRoundedRect(QRectF(4, 4, 56, 56), 10, 10);
  const struct {
    QRectF bar;
    QColor colour;
  } bars[] = {{{14, 16, 36, 8}, Qt::white}, {{10, 28, 44, 8}, QColor(0xFF, 0xC2, 0x3D)}, {{18, 40, 28, 8}, Qt::white}};
  for (const auto& bar : bars) {
    painter.setBrush(bar.colour);
    painter.drawRoundedRect(bar.bar, 2, 2);
  }
  return pixmap;
}

}  // namespace

QIcon LumarenIcon() {
  QIcon icon;
  for (const int size : {16, 24, 32, 48, 64, 128}) icon.addPixmap(Painted(size));
  return icon;
}

}  // namespace lumaren
