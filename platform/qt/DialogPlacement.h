#pragma once
// Where a dialog opens: centred over the window it belongs to, then moved
// inside the work area of that window's monitor (the screen less the
// desktop's panels), so that its whole frame, title bar included, can be
// seen and reached with the mouse.

#include <QMargins>
#include <QObject>
#include <QRect>
#include <QTimer>

class QWidget;

namespace lumaren::platform {

// The frame rectangle of a dialog whose client area is clientSize with the
// given frame around it, centred over ownerFrame and kept within workArea.
// A frame larger than the work area keeps its top-left corner inside it.
QRect PlacedDialogFrame(const QRect& ownerFrame, QSize clientSize, QMargins frame, const QRect& workArea);

// Window flags for a fixed-size dialog: a tool window's frame, a title bar
// with a close button, no maximise or minimise.
Qt::WindowFlags FixedDialogFlags();

// Centres dialog over its parent window (over the screen when it has none)
// and keeps it inside the work area, with the frame the window manager has
// put around it so far.
void CentreOverOwner(QWidget& dialog);

// Installed on a dialog: centres it at each showing, and keeps it there
// while the window manager frames and places it (a second and a half).
class TDialogPlacer : public QObject {
 public:
  explicit TDialogPlacer(QWidget& dialog);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FramingTick();

  QWidget& FDialog;
  QTimer FFramingTimer;
  int FFramingChecks = 0;
};

}  // namespace lumaren::platform
