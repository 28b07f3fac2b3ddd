// The main window's life: creation, first showing, closing, the popup menu
// and the mouse.

#include "display/main.h"

#include <QAction>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QMenu>
#include <QShowEvent>
#include <QWindow>

#include "config/Settings.h"
#include "config/about.h"
#include "config/uPreferences.h"
#include "display/WindowIcon.h"
#include "platform/Paths.h"
#include "platform/qt/FramelessMover.h"
#include "platform/qt/QtFormWindow.h"
#include "platform/qt/SelfMaximiser.h"
#include "services/uFileHelpers.h"

namespace lumaren {

namespace {

// Long enough to gather a burst of size events from a drag into one redraw.
constexpr int CON_ResizeDelay = 100;
// One display frame at 60 Hz: the shortest time between two paints.
constexpr int CON_FrameInterval = 16;

std::unique_ptr<platform::TThreadTimer> NewTimer(const platform::TThreadTimerFactory& factory, int interval) {
  auto timer = factory();
  timer->SetInterval(interval);
  return timer;
}

}  // namespace

TfmMain::TfmMain(const platform::TThreadTimerFactory& timerFactory, platform::TFormWindow** mainFormSlot,
                 QWidget* parent)
    : QWidget(parent, Qt::FramelessWindowHint),
      tmrResize(NewTimer(timerFactory, CON_ResizeDelay)),
      FFormWindow(std::make_unique<platform::TQtFormWindow>(*this, "fmMain")),
      FMainFormSlot(mainFormSlot),
      FFrameTimer(NewTimer(timerFactory, CON_FrameInterval)) {
  setWindowTitle(QString::fromStdString(ProductName()));
  setWindowIcon(LumarenIcon());
  setMinimumSize(200, 200);
  setGeometry(0, 0, 524, 439);
  // The paint handler fills every pixel itself, in the window colour of the
  // moment; the toolkit's own background fill would only flicker.
  setAttribute(Qt::WA_OpaquePaintEvent);
  tmrResize->SetOnTimer([this] { tmrResizeTimer(); });
  FFrameTimer->SetOnTimer([this] { FrameTimerTick(); });
  if (FMainFormSlot) *FMainFormSlot = FFormWindow.get();
  FMover = std::make_unique<platform::TFramelessMover>(this);
  new platform::TSelfMaximiser(this);  // owned by the window
  CreatePopupMenu();
  FNode = std::make_unique<TDisplayNode>(*this, platform::ConfigHome(), platform::StateHome(), timerFactory);
}

TfmMain::~TfmMain() {
  FNode.reset();
  if (FMainFormSlot && *FMainFormSlot == FFormWindow.get()) *FMainFormSlot = nullptr;
}

void TfmMain::SetWindowState(TWindowState state) {
  switch (state) {
    case TWindowState::wsMinimized:
      showMinimized();
      break;
    case TWindowState::wsMaximized:
      showMaximized();
      break;
    case TWindowState::wsNormal:
      showNormal();
      break;
  }
}

bool TfmMain::SettingsVisible() const { return fmSettings && fmSettings->isVisible(); }

void TfmMain::ShowSettings() {
  if (fmSettings) fmSettings->ShowSettings();
}

void TfmMain::CreatePopupMenu() {
  PopupMenu = new QMenu(this);
  mnExit = PopupMenu->addAction(QStringLiteral("Exit Program"), this, [this] { mnExitClick(); });
  mnMinimiseThisWindow =
      PopupMenu->addAction(QStringLiteral("Minimise Window"), this, [this] { mnMinimiseThisWindowClick(); });
  mnSettings = PopupMenu->addAction(QStringLiteral("Settings ..."), this, [this] { mnSettingsClick(); });
  mnAbout = PopupMenu->addAction(QStringLiteral("About ..."), this, [this] { mnAboutClick(); });
}

void TfmMain::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!FShown) {
    FShown = true;
    FNode->FormShow();
    ApplyWindowOptions();
  }
}

void TfmMain::closeEvent(QCloseEvent* event) {
  FNode->FormCloseQuery();
  event->accept();
}

void TfmMain::mnExitClick() { close(); }

void TfmMain::mnMinimiseThisWindowClick() { showMinimized(); }

// Whatever the dialog's result, its changes are already in the preferences.
void TfmMain::mnSettingsClick() {
  if (fmSettings) fmSettings->exec();
  FNode->SettingsClosed();
  ApplyWindowOptions();
}

void TfmMain::ApplyWindowOptions() {
  if (!Prefs) return;
  if (Prefs->FullScreen != isFullScreen())
    setWindowState(Prefs->FullScreen ? (windowState() | Qt::WindowFullScreen) : (windowState() & ~Qt::WindowFullScreen));
  if (Prefs->StayOnTop != windowFlags().testFlag(Qt::WindowStaysOnTopHint)) {
    // Straight to the window system: setWindowFlags would take the window
    // down and make it anew.
    const Qt::WindowFlags flags = windowFlags() ^ Qt::WindowStaysOnTopHint;
    overrideWindowFlags(flags);
    if (QWindow* handle = windowHandle()) handle->setFlags(flags);
  }
  FMover->SetPointerHidden(Prefs->HidePointer);
}

void TfmMain::mnAboutClick() {
  if (fmAbout) fmAbout->exec();
}

// The keyboard's menu requests are served by keyPressEvent, the same way on
// every platform (X11 reports the Menu key as a context menu request too).
void TfmMain::contextMenuEvent(QContextMenuEvent* event) {
  if (event->reason() == QContextMenuEvent::Keyboard) return;
  PopupMenu->exec(event->globalPos());
}

void TfmMain::keyPressEvent(QKeyEvent* event) {
  const bool menuKey = event->key() == Qt::Key_Menu && !(event->modifiers() & ~Qt::KeypadModifier);
  const bool shiftF10 = event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier;
  if ((menuKey || shiftF10) && !event->isAutoRepeat()) {
    PopupMenuFromKeyboard();
    return;
  }
  QWidget::keyPressEvent(event);
}

void TfmMain::PopupMenuFromKeyboard() {
  const QPoint pointer = QCursor::pos();
  const bool overWindow = rect().contains(mapFromGlobal(pointer));
  PopupMenu->exec(overWindow ? pointer : mapToGlobal(rect().center()));
}

void TfmMain::mouseDoubleClickEvent(QMouseEvent* /*event*/) { FormDblClick(); }

void TfmMain::FormDblClick() {
  // Full screen is a kiosk option; the double click leaves it alone.
  if (isFullScreen()) return;
  if (isMaximized() || isMinimized()) {
    showNormal();
  } else {
    showMaximized();
  }
  UpdateDisplay();
}

}  // namespace lumaren
