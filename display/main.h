#pragma once
// The display node's one window: borderless, filled with the display
// content. It is the node's view: the node (TDisplayNode) holds the content,
// the timers and the network, and the window draws what the node holds,
// paces its paints, and handles the mouse, the menu and its placement. Its
// implementation is spread over two files: main.cpp (creation, showing,
// closing, menu and mouse) and mainDisplay.cpp (painting).

#include <QSize>
#include <QWidget>

#include <memory>
#include <string>

#include "display/uDisplayLook.h"
#include "display/uDisplayNode.h"
#include "display/uDisplayView.h"
#include "display/uShownFrame.h"
#include "display/uTextMeasureCache.h"
#include "platform/FormWindow.h"
#include "platform/ThreadTimer.h"

class QAction;
class QMenu;

namespace lumaren::platform {
class TFramelessMover;
}

namespace lumaren {

class TfmMain : public QWidget, public TDisplayView {
  Q_OBJECT

 public:
  // timerFactory makes the window's and the node's timers: the Qt timers in
  // the program, timers on a hand-moved clock in the tests. mainFormSlot,
  // when given, is the application's main-window slot: the window puts its
  // placement interface there for its lifetime, so the preferences'
  // placement state reaches it.
  explicit TfmMain(const platform::TThreadTimerFactory& timerFactory,
                   platform::TFormWindow** mainFormSlot = nullptr, QWidget* parent = nullptr);
  ~TfmMain() override;

  // Redraw after a size change, 100 ms after the first of a burst.
  const std::unique_ptr<platform::TThreadTimer> tmrResize;

  TDisplayNode& Node() { return *FNode; }
  const TDisplayNode& Node() const { return *FNode; }

  // Takes the current content and preferences for the next paint: colours
  // and font from the content or the preferences, the font fitted to the
  // window, one row per display line. The paint follows at the next pass of
  // the event loop, at most once per display frame, so a burst of messages
  // costs one paint per frame instead of one each (see RequestFrame).
  void UpdateDisplay();

  // The node's view.
  void ContentChanged(TRedraw when) override;
  void SetWindowState(TWindowState state) override;
  bool SettingsVisible() const override;
  void ShowSettings() override;
  void Close() override { close(); }

  // The menu's commands, also for the program's own shut-down paths.
  void mnExitClick();
  void mnMinimiseThisWindowClick();
  void mnSettingsClick();
  void mnAboutClick();

  // Takes up the kiosk options of the preferences: full screen, stay on
  // top, hidden pointer. At the first showing and after the settings dialog.
  void ApplyWindowOptions();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  void FormDblClick();
  void FormResize();
  void CreatePopupMenu();
  // Opens the popup menu at the pointer when it is over the window, else at
  // the window's centre.
  void PopupMenuFromKeyboard();
  void tmrResizeTimer();
  void RequestFrame();
  void FrameTimerTick();
  // Asks the toolkit to paint the part of the window that differs from what
  // it shows.
  void RequestPaint();
  TFrame CurrentFrame(const TDisplayLook& look);

  QMenu* PopupMenu = nullptr;  // owned by the window, as its child
  QAction* mnExit = nullptr;
  QAction* mnMinimiseThisWindow = nullptr;
  QAction* mnSettings = nullptr;
  QAction* mnAbout = nullptr;

  // Moves and resizes the borderless window with the mouse.
  std::unique_ptr<platform::TFramelessMover> FMover;

  // The window's placement interface, and the slot that holds it.
  std::unique_ptr<platform::TFormWindow> FFormWindow;
  platform::TFormWindow** FMainFormSlot = nullptr;

  // Whether UpdateDisplay has drawn the content once. Before that, on the
  // first showing, the paint handler shows the background alone; after it,
  // every paint lays the content out for the window's size, so the text stays
  // while the window is being resized.
  bool FLaidOut = false;
  bool FShown = false;

  // Paces the paints to the display's frame rate: runs while paints are
  // being asked for; FFramePending marks a request that waits for its tick.
  const std::unique_ptr<platform::TThreadTimer> FFrameTimer;
  bool FFramePending = false;
  // What earlier paints measured, so a paint measures only new text.
  TTextMeasureCache FTextMeasures;
  // What the paints have put into the window's backing store.
  TShownFrame FShownFrame;

  // The node this window shows; made last, when the window can serve it.
  std::unique_ptr<TDisplayNode> FNode;
};

}  // namespace lumaren
