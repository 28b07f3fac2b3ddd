#include "platform/qt/FramelessMover.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QWindow>

#include <algorithm>

namespace lumaren::platform {

namespace {

// A maximised or full-screen window is not resized from its edges, and a
// window of fixed size never.
// A Wayland compositor lets no client place its own window: there the
// compositor is asked to move and resize it.
bool CompositorPlacesWindows() { return QGuiApplication::platformName().startsWith(QStringLiteral("wayland")); }

bool CanResize(const QWidget& window) {
  if (window.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) return false;
  return window.minimumSize() != window.maximumSize();
}

}  // namespace

Qt::Edges HitTestEdges(THitTestResult edge) {
  switch (edge) {
    case THitTestResult::htLeft: return Qt::LeftEdge;
    case THitTestResult::htRight: return Qt::RightEdge;
    case THitTestResult::htTop: return Qt::TopEdge;
    case THitTestResult::htBottom: return Qt::BottomEdge;
    case THitTestResult::htTopLeft: return Qt::TopEdge | Qt::LeftEdge;
    case THitTestResult::htTopRight: return Qt::TopEdge | Qt::RightEdge;
    case THitTestResult::htBottomLeft: return Qt::BottomEdge | Qt::LeftEdge;
    case THitTestResult::htBottomRight: return Qt::BottomEdge | Qt::RightEdge;
    case THitTestResult::htNone: break;
  }
  return {};
}

Qt::CursorShape HitTestCursor(THitTestResult edge) {
  switch (edge) {
    case THitTestResult::htTopLeft:
    case THitTestResult::htBottomRight: return Qt::SizeFDiagCursor;
    case THitTestResult::htTopRight:
    case THitTestResult::htBottomLeft: return Qt::SizeBDiagCursor;
    case THitTestResult::htLeft:
    case THitTestResult::htRight: return Qt::SizeHorCursor;
    case THitTestResult::htTop:
    case THitTestResult::htBottom: return Qt::SizeVerCursor;
    case THitTestResult::htNone: break;
  }
  return Qt::ArrowCursor;
}

QRect ResizedGeometry(const QRect& start, Qt::Edges edges, QPoint delta, QSize minSize, QSize maxSize) {
  const auto clampLength = [](int length, int low, int high) { return std::max(low, std::min(length, high)); };
  int left = start.left();
  int top = start.top();
  int width = start.width();
  int height = start.height();
  if (edges & Qt::LeftEdge) {
    width = clampLength(start.width() - delta.x(), minSize.width(), maxSize.width());
    left = start.left() + start.width() - width;  // the right edge stays
  } else if (edges & Qt::RightEdge) {
    width = clampLength(start.width() + delta.x(), minSize.width(), maxSize.width());
  }
  if (edges & Qt::TopEdge) {
    height = clampLength(start.height() - delta.y(), minSize.height(), maxSize.height());
    top = start.top() + start.height() - height;  // the bottom edge stays
  } else if (edges & Qt::BottomEdge) {
    height = clampLength(start.height() + delta.y(), minSize.height(), maxSize.height());
  }
  return QRect(left, top, width, height);
}

TFramelessMover::TFramelessMover(QWidget* window) : FWindow(window) {
  if (!FWindow) return;
  FWindow->setMouseTracking(true);
  FWindow->installEventFilter(this);
}

TFramelessMover::~TFramelessMover() {
  if (FWindow) FWindow->removeEventFilter(this);
}

THitTestResult TFramelessMover::EdgeAt(QPoint localPos) const {
  if (!CanResize(*FWindow)) return THitTestResult::htNone;
  return EdgeHitTest(localPos.x(), localPos.y(), FWindow->width(), FWindow->height());
}

void TFramelessMover::SetPointerHidden(bool hidden) {
  FPointerHidden = hidden;
  if (FWindow) UpdateCursor(THitTestResult::htNone);
}

void TFramelessMover::UpdateCursor(THitTestResult edge) {
  const Qt::CursorShape shape = FPointerHidden ? Qt::BlankCursor : HitTestCursor(edge);
  if (FWindow->cursor().shape() != shape) FWindow->setCursor(shape);
}

void TFramelessMover::Press(QPoint localPos, QPoint globalPos) {
  FPressGlobal = globalPos;
  FStartGeometry = FWindow->geometry();
  FStartPosition = FWindow->pos();
  FEdge = EdgeAt(localPos);
  FDrag = FEdge == THitTestResult::htNone ? TDrag::dPendingMove : TDrag::dResize;
  if (FDrag == TDrag::dResize && CompositorPlacesWindows() && FWindow->windowHandle() &&
      FWindow->windowHandle()->startSystemResize(HitTestEdges(FEdge)))
    FDrag = TDrag::dNone;
}

// The window follows the pointer from its first step: the spot that was
// grabbed stays under the pointer however fast or slow the drag. A window
// manager's own move would start only where the pointer is when it is
// asked, a drag threshold late, and lag by that much all the way.
void TFramelessMover::Move(QPoint globalPos) {
  const QPoint delta = globalPos - FPressGlobal;
  if (FDrag == TDrag::dPendingMove) {
    // A press without a move (a click, a double click) leaves the window.
    if (delta.isNull()) return;
    FDrag = TDrag::dMove;
    if (CompositorPlacesWindows() && FWindow->windowHandle() && FWindow->windowHandle()->startSystemMove()) {
      FDrag = TDrag::dNone;
      return;
    }
  }
  if (FDrag == TDrag::dMove) {
    // A maximised window stays where it is.
    if (!(FWindow->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
      FWindow->move(FStartPosition + delta);
  } else if (FDrag == TDrag::dResize) {
    FWindow->setGeometry(ResizedGeometry(FStartGeometry, HitTestEdges(FEdge), delta, FWindow->minimumSize(),
                                         FWindow->maximumSize()));
  }
}

bool TFramelessMover::eventFilter(QObject* watched, QEvent* event) {
  if (watched != FWindow) return false;
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() == Qt::LeftButton)
        Press(mouse->position().toPoint(), mouse->globalPosition().toPoint());
      break;
    }
    case QEvent::MouseMove: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (!(mouse->buttons() & Qt::LeftButton)) {
        FDrag = TDrag::dNone;  // a release we did not see ends any drag
        UpdateCursor(EdgeAt(mouse->position().toPoint()));
      } else if (FDrag != TDrag::dNone) {
        Move(mouse->globalPosition().toPoint());
      }
      break;
    }
    case QEvent::MouseButtonRelease:
      if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) FDrag = TDrag::dNone;
      break;
    default:
      break;
  }
  return false;  // the window sees every event too
}

}  // namespace lumaren::platform
