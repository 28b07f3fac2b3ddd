#pragma once
// The display node's one window on Windows: a WS_POPUP window filled with
// the display content. It is the node's view: the node (TDisplayNode) holds
// the content, the timers and the network; the window draws what the node
// holds into a back buffer with GDI, and handles the hit test, the mouse,
// the menu, its placement and the end of the session. main.cpp holds its
// life, menu and mouse; mainDisplay.cpp its painting.

#include <exception>
#include <functional>
#include <memory>
#include <string>

#include <windows.h>

#include "display/uDisplayLook.h"
#include "display/uDisplayNode.h"
#include "display/uDisplayView.h"
#include "display/uShownFrame.h"
#include "display/uTextMeasureCache.h"
#include "platform/FormWindow.h"
#include "platform/ThreadTimer.h"

namespace lumaren::platform {
class TWinBitmap;
class TWinFormWindow;
class TWinTextCanvas;
}  // namespace lumaren::platform

namespace lumaren {

// The window's least client size, in pixels at 96 dots per inch.
inline constexpr int CON_MinimumClientSize = 200;
// The move command with the caption's hit-test code in its low four bits:
// the system moves the window with the mouse, as if its caption were
// dragged. With the client's code (1) instead, Wine's move loop runs but
// moves nothing.
inline constexpr WPARAM CON_SysCommandMouseMove = SC_MOVE | HTCAPTION;

// What the window asks of the program around it; every member may be empty.
struct TfmMainHooks {
  // Shows the settings dialog or the about box modally over owner.
  std::function<void(HWND owner)> ShowSettingsModal;
  std::function<void(HWND owner)> ShowAboutModal;
  // Whether the settings dialog is open, and refreshing its controls.
  std::function<bool()> SettingsVisible;
  std::function<void()> RefreshSettings;
  // The session ends: called after the window has closed as "Exit Program"
  // closes it, to end what the program still has to end before the system
  // ends the process.
  std::function<void()> SessionEnding;
  // An exception escaped a message handler; without it the exception is
  // dropped, never unwound through the system's window procedure.
  std::function<void(std::exception_ptr)> OnException;
};

class TfmMain : public TDisplayView {
 public:
  // timerFactory makes the window's and the node's timers. mainFormSlot,
  // when given, holds the window's placement interface while it lives.
  // configHome: the folder the node keeps its folder in.
  TfmMain(const platform::TThreadTimerFactory& timerFactory, const std::string& configHome,
          platform::TFormWindow** mainFormSlot = nullptr, TfmMainHooks hooks = {});
  ~TfmMain() override;
  TfmMain(const TfmMain&) = delete;
  TfmMain& operator=(const TfmMain&) = delete;

  // Redraw after a size change, 100 ms after the first of a burst.
  const std::unique_ptr<platform::TThreadTimer> tmrResize;

  HWND Handle() const { return FHandle; }
  TDisplayNode& Node() { return *FNode; }
  const TDisplayNode& Node() const { return *FNode; }

  // Shows the window the first time, after the node's FormShow (the
  // preferences, the stored placement, the network, the default screen).
  void Show();
  // Redraws the current content at the next paint of the window.
  void UpdateDisplay();
  // The back buffer: what the window shows.
  const platform::TWinBitmap& BackBuffer() const { return *FBack; }

  // The node's view.
  void ContentChanged(TRedraw when) override;
  void SetWindowState(TWindowState state) override;
  bool SettingsVisible() const override;
  void ShowSettings() override;
  void Close() override { mnExitClick(); }

  void mnExitClick();
  void mnMinimiseThisWindowClick();
  void mnSettingsClick();
  void mnAboutClick();

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Message(UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT WMNCHitTest(WPARAM wParam, LPARAM lParam);
  void FormMouseMove(WPARAM keys, POINT position);
  void FormDblClick();
  void FormResize(int width, int height);
  void PopupMenu(POINT screen);
  void EndSession();
  void tmrResizeTimer();
  int Scaled(int pixels) const { return MulDiv(pixels, FDpi, 96); }

  // Painting (mainDisplay.cpp).
  void Paint();
  void Render();
  TFrame CurrentFrame(platform::TWinTextCanvas& canvas, const TDisplayLook& look);

  TfmMainHooks FHooks;
  HWND FHandle = nullptr;
  int FDpi = 96;
  std::unique_ptr<platform::TWinFormWindow> FFormWindow;
  platform::TFormWindow** FMainFormSlot = nullptr;

  // Where the left button went down, until the mouse moves away from it.
  bool FPressed = false;
  POINT FPressPoint{};
  bool FShown = false;
  bool FClosed = false;

  // The back buffer every redraw goes into; a paint of the window copies it.
  std::unique_ptr<platform::TWinBitmap> FBack;
  // Whether UpdateDisplay has laid the content out once; before that the
  // window shows its colour alone.
  bool FLaidOut = false;
  // A redraw asked for and not yet made: made at the next paint, so a burst
  // of messages costs one redraw.
  bool FRedrawPending = true;
  TTextMeasureCache FTextMeasures;
  TShownFrame FShownFrame;

  std::unique_ptr<TDisplayNode> FNode;
};

}  // namespace lumaren
