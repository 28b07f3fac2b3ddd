/*
 * On X11 with no window manager running, maximises and full-screens a window by hand. An event
 * filter watches the window's state changes; when the window starts covering a screen, it keeps
 * the client geometry and fills the screen under the window's centre, and when the window stops
 * covering a screen, it puts the kept geometry back. NormalGeometry prefers that kept geometry
 * over Qt's own.
 */
#include "platform/qt/SelfMaximiser.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindowStateChangeEvent>

// Xlib last: its macros (None, Bool, Status) would meet Qt's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace lumaren::platform {

namespace {

constexpr Qt::WindowStates CON_CoveringStates = Qt::WindowMaximized | Qt::WindowFullScreen;

// A window manager that follows the desktop conventions names its check
// window on the root window.
bool RootNamesWindowManager(Display* display) {
  // With only_if_exists set, an atom nobody has interned comes back as 0 rather than being
  // created, so no conforming manager can be running.
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == 0) return false;
  Atom type = 0;
  int format = 0;
  unsigned long items = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  const int status = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW,
                                        &type, &format, &items, &after, &data);
  // Xlib hands format-32 data back as longs; a zero window id names no check window.
  const bool named = status == Success && type == XA_WINDOW && format == 32 && items == 1 && data &&
                     *reinterpret_cast<unsigned long*>(data) != 0;
  if (data) XFree(data);
  return named;
}

}  // namespace

bool WindowManagerRunning() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  // Without an X11 connection (another platform, or no application yet), a manager is assumed, so
  // Apply leaves the window alone.
  if (!x11 || !x11->display()) return true;
  return RootNamesWindowManager(x11->display());
}

QRect NormalGeometry(const QWidget& window) {
  const auto* self = window.findChild<const TSelfMaximiser*>(QString(), Qt::FindDirectChildrenOnly);
  if (self && self->NormalGeometry().isValid()) return self->NormalGeometry();
  return window.normalGeometry();
}

QRect SelfMaximisedGeometry(const QRect& normalGeometry) {
  const QScreen* screen = QGuiApplication::screenAt(normalGeometry.center());
  if (!screen) screen = QGuiApplication::primaryScreen();
  return screen ? screen->geometry() : normalGeometry;
}

TSelfMaximiser::TSelfMaximiser(QWidget* window) : QObject(window), FWindow(window) {
  if (FWindow) FWindow->installEventFilter(this);
}

bool TSelfMaximiser::eventFilter(QObject* watched, QEvent* event) {
  if (watched == FWindow && event->type() == QEvent::WindowStateChange && !FApplying)
    Apply(static_cast<QWindowStateChangeEvent*>(event)->oldState());
  return false;
}

void TSelfMaximiser::Apply(Qt::WindowStates oldState) {
  const Qt::WindowStates state = FWindow->windowState();
  const bool covering = state & CON_CoveringStates;
  const bool wasCovering = oldState & CON_CoveringStates;
  // A change between maximised and full screen covers the screen both before and after, so it
  // needs no new geometry.
  if (covering == wasCovering || WindowManagerRunning()) return;
  // Moving the window must not take it out of the state it is entering.
  FApplying = true;
  if (covering) {
    // The client geometry is kept, matching the setGeometry calls that later use it.
    FNormalGeometry = FWindow->geometry();
    FWindow->setGeometry(SelfMaximisedGeometry(FNormalGeometry));
  } else if (FNormalGeometry.isValid()) {
    FWindow->setGeometry(FNormalGeometry);
    FNormalGeometry = QRect();
  }
  // Setting the geometry may have changed the window's state; the state being entered is put back.
  if (FWindow->windowState() != state) FWindow->setWindowState(state);
  FApplying = false;
}

}  // namespace lumaren::platform
