#include "platform/qt/DialogPlacement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace lumaren::platform {

namespace {

// How long after a showing the window manager may still be adding its frame,
// and how often to look.
constexpr int CON_FramingTimeMs = 1500;
constexpr int CON_FramingCheckMs = 40;

// The first corner position that keeps length within [low, low + room).
int KeepInside(int start, int length, int low, int room) {
  return std::max(low, std::min(start, low + room - length));
}

QRect WorkAreaAround(const QRect& frame) {
  const QScreen* screen = QGuiApplication::screenAt(frame.center());
  if (!screen) screen = QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry() : QRect();
}

QMargins FrameOf(const QWidget& window) {
  const QRect frame = window.frameGeometry();
  const QRect client = window.geometry();
  return {client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
          frame.bottom() - client.bottom()};
}

}  // namespace

QRect PlacedDialogFrame(const QRect& ownerFrame, QSize clientSize, QMargins frame, const QRect& workArea) {
  const QSize outer = clientSize.grownBy(frame);
  QRect placed(QPoint(0, 0), outer);
  placed.moveCenter(ownerFrame.center());
  if (workArea.isEmpty()) return placed;
  placed.moveTo(KeepInside(placed.left(), outer.width(), workArea.left(), workArea.width()),
                KeepInside(placed.top(), outer.height(), workArea.top(), workArea.height()));
  return placed;
}

Qt::WindowFlags FixedDialogFlags() {
  return Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
}

namespace {

// Where dialog's frame belongs now.
QRect WantedFrame(const QWidget& dialog) {
  const QWidget* owner = dialog.parentWidget() ? dialog.parentWidget()->window() : nullptr;
  QRect ownerFrame;
  if (owner) {
    ownerFrame = owner->frameGeometry();
  } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    ownerFrame = screen->availableGeometry();
  }
  return PlacedDialogFrame(ownerFrame, dialog.size(), FrameOf(dialog), WorkAreaAround(ownerFrame));
}

}  // namespace

void CentreOverOwner(QWidget& dialog) {
  // move() places a top-level window by its frame's corner.
  dialog.move(WantedFrame(dialog).topLeft());
}

TDialogPlacer::TDialogPlacer(QWidget& dialog) : QObject(&dialog), FDialog(dialog) {
  FDialog.installEventFilter(this);
  FFramingTimer.setInterval(CON_FramingCheckMs);
  connect(&FFramingTimer, &QTimer::timeout, this, [this] { FramingTick(); });
}

bool TDialogPlacer::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &FDialog && event->type() == QEvent::Show && !event->spontaneous()) {
    CentreOverOwner(FDialog);
    FFramingChecks = 0;
    FFramingTimer.start();
  }
  return false;
}

// A showing is placed before the window manager has framed and placed the
// dialog: the title bar it adds could stand off the work area, and a busy
// window manager may still put the window where its own policy says after
// our move. Until the framing time is over, a framed dialog found anywhere
// but where it belongs is centred again, with its frame.
void TDialogPlacer::FramingTick() {
  ++FFramingChecks;
  if (!FDialog.isVisible() || FFramingChecks * CON_FramingCheckMs > CON_FramingTimeMs) {
    FFramingTimer.stop();
    return;
  }
  if (FrameOf(FDialog).isNull()) return;
  if (FDialog.frameGeometry().topLeft() != WantedFrame(FDialog).topLeft()) CentreOverOwner(FDialog);
}

}  // namespace lumaren::platform
