#pragma once
// Maximised and full-screen states for an X display without a window
// manager, as kiosks run: Qt only asks the window manager for these states,
// so with none there the window would keep its size while Qt reports it
// maximised. Installed on a top-level window, it does what the window
// manager would: on entering either state it remembers the normal placement
// and covers the monitor; on leaving both it puts the normal placement back.
// With a window manager running it does nothing.

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWidget>

namespace lumaren::platform {

// Whether a window manager looks after the windows on this display. True
// off X11 (Wayland, offscreen), where the platform applies states itself.
bool WindowManagerRunning();

class TSelfMaximiser : public QObject {
  Q_OBJECT

 public:
  explicit TSelfMaximiser(QWidget* window);
  // The placement the window returns to; empty while it is normal or when
  // a window manager keeps it.
  QRect NormalGeometry() const { return FNormalGeometry; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Apply(Qt::WindowStates oldState);

  QPointer<QWidget> FWindow;
  // The normal placement to return to; empty while the window is normal.
  QRect FNormalGeometry;
  bool FApplying = false;
};

// The placement a maximised or full-screen window returns to, whoever keeps
// it: the self-maximiser installed on it, or the window manager.
QRect NormalGeometry(const QWidget& window);

// The area a maximised or full-screen window covers without a window
// manager: the monitor that holds most of the window (its centre decides).
QRect SelfMaximisedGeometry(const QRect& normalGeometry);

}  // namespace lumaren::platform
