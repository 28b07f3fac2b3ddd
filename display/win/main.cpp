// The main window's life on Windows: creation, first showing, closing, the
// popup menu, the mouse, the hit test and the end of the session.

#include "display/win/main.h"

#include <windowsx.h>

#include <stdexcept>

#include "display/uHitTest.h"
#include "platform/win/WideText.h"
#include "platform/win/WinBitmap.h"
#include "platform/win/WinFormWindow.h"
#include "services/uFileHelpers.h"

#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0
#endif

namespace lumaren {

namespace {

constexpr wchar_t CON_ClassName[] = L"LumarenMainWindow";
// Long enough to gather a burst of size events from a drag into one redraw.
constexpr int CON_ResizeDelay = 100;
// The window's client size until the stored placement replaces it.
constexpr int CON_InitialWidth = 524;
constexpr int CON_InitialHeight = 439;

enum TMenuCommand : UINT { mcExit = 1, mcMinimise, mcSettings, mcAbout };

std::unique_ptr<platform::TThreadTimer> NewTimer(const platform::TThreadTimerFactory& factory, int interval) {
  auto timer = factory();
  timer->SetInterval(interval);
  return timer;
}

void RegisterClassOnce(WNDPROC procedure) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.hInstance = ::GetModuleHandleW(nullptr);
  windowClass.lpszClassName = CON_ClassName;
  if (::GetClassInfoExW(windowClass.hInstance, CON_ClassName, &windowClass)) return;
  // Double clicks maximise and restore; the back buffer covers every pixel,
  // so there is no background brush to flicker.
  windowClass.style = CS_DBLCLKS;
  windowClass.lpfnWndProc = procedure;
  windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  windowClass.hIcon = ::LoadIconW(windowClass.hInstance, MAKEINTRESOURCEW(1));
  if (!::RegisterClassExW(&windowClass)) throw std::runtime_error("cannot register the main window class");
}

int ScreenDpi() {
  const HDC screen = ::GetDC(nullptr);
  const int dpi = screen ? ::GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen) ::ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : 96;
}

LRESULT HitTestCode(THitTestResult edge, LRESULT platform) {
  switch (edge) {
    case THitTestResult::htTopLeft: return HTTOPLEFT;
    case THitTestResult::htTopRight: return HTTOPRIGHT;
    case THitTestResult::htBottomLeft: return HTBOTTOMLEFT;
    case THitTestResult::htBottomRight: return HTBOTTOMRIGHT;
    case THitTestResult::htTop: return HTTOP;
    case THitTestResult::htLeft: return HTLEFT;
    case THitTestResult::htBottom: return HTBOTTOM;
    case THitTestResult::htRight: return HTRIGHT;
    case THitTestResult::htNone: break;
  }
  return platform;
}

}  // namespace

TfmMain::TfmMain(const platform::TThreadTimerFactory& timerFactory, const std::string& configHome,
                 platform::TFormWindow** mainFormSlot, TfmMainHooks hooks)
    : tmrResize(NewTimer(timerFactory, CON_ResizeDelay)), FHooks(std::move(hooks)), FDpi(ScreenDpi()),
      FMainFormSlot(mainFormSlot) {
  tmrResize->SetOnTimer([this] { tmrResizeTimer(); });
  RegisterClassOnce(&TfmMain::Procedure);
  // A popup window: no border and no caption bar, its own taskbar button.
  FHandle = ::CreateWindowExW(WS_EX_APPWINDOW, CON_ClassName, platform::Widen(ProductName()).c_str(),
                              WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX, 0, 0, CON_InitialWidth,
                              CON_InitialHeight, nullptr, nullptr, ::GetModuleHandleW(nullptr), this);
  if (!FHandle) throw std::runtime_error("cannot create the main window");
  FBack = std::make_unique<platform::TWinBitmap>(CON_InitialWidth, CON_InitialHeight);
  FFormWindow = std::make_unique<platform::TWinFormWindow>(FHandle, "fmMain", Scaled(CON_MinimumClientSize),
                                                           Scaled(CON_MinimumClientSize));
  if (FMainFormSlot) *FMainFormSlot = FFormWindow.get();
  FNode = std::make_unique<TDisplayNode>(*this, configHome, timerFactory);
}

TfmMain::~TfmMain() {
  FNode.reset();
  if (FMainFormSlot && *FMainFormSlot == FFormWindow.get()) *FMainFormSlot = nullptr;
  if (FHandle) {
    ::SetWindowLongPtrW(FHandle, GWLP_USERDATA, 0);
    ::DestroyWindow(FHandle);
  }
}

LRESULT CALLBACK TfmMain::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    auto* self = static_cast<TfmMain*>(create->lpCreateParams);
    self->FHandle = window;
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<TfmMain*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!self) return ::DefWindowProcW(window, message, wParam, lParam);
  try {
    return self->Message(message, wParam, lParam);
  } catch (...) {
    // Must not unwind through the system's window procedure.
    if (self->FHooks.OnException) self->FHooks.OnException(std::current_exception());
    return 0;
  }
}

LRESULT TfmMain::Message(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      Paint();
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_NCHITTEST:
      return WMNCHitTest(wParam, lParam);
    case WM_LBUTTONDOWN:
      FPressed = true;
      FPressPoint = POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      return 0;
    case WM_LBUTTONUP:
      FPressed = false;
      return 0;
    case WM_MOUSEMOVE:
      FormMouseMove(wParam, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      return 0;
    case WM_LBUTTONDBLCLK:
      FPressed = false;
      FormDblClick();
      return 0;
    case WM_CONTEXTMENU: {
      POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      // From the keyboard: at the window's corner.
      if (lParam == -1) {
        at = POINT{0, 0};
        ::ClientToScreen(FHandle, &at);
      }
      PopupMenu(at);
      return 0;
    }
    case WM_SIZE:
      if (wParam != SIZE_MINIMIZED) FormResize(LOWORD(lParam), HIWORD(lParam));
      return 0;
    case WM_GETMINMAXINFO: {
      auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
      limits->ptMinTrackSize = POINT{Scaled(CON_MinimumClientSize), Scaled(CON_MinimumClientSize)};
      return 0;
    }
    case WM_DPICHANGED: {
      FDpi = HIWORD(wParam);
      FFormWindow->SetMinimumSize(Scaled(CON_MinimumClientSize), Scaled(CON_MinimumClientSize));
      const auto* suggested = reinterpret_cast<const RECT*>(lParam);
      ::SetWindowPos(FHandle, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_CLOSE:
      mnExitClick();
      return 0;
    case WM_QUERYENDSESSION:
      return TRUE;
    case WM_ENDSESSION:
      if (wParam) EndSession();
      return 0;
    case WM_DESTROY:
      ::PostQuitMessage(0);
      return 0;
    case WM_NCDESTROY:
      ::SetWindowLongPtrW(FHandle, GWLP_USERDATA, 0);
      FHandle = nullptr;
      return 0;
    default:
      return ::DefWindowProcW(FHandle, message, wParam, lParam);
  }
}

// The node's first showing runs while the window is still hidden, so it
// appears at once where its stored placement puts it, in the stored colours;
// a maximised placement has shown it already.
void TfmMain::Show() {
  if (FShown || !FHandle) return;
  FShown = true;
  FNode->FormShow();
  if (FHandle && !::IsWindowVisible(FHandle)) ::ShowWindow(FHandle, SW_SHOW);
  if (FHandle) ::UpdateWindow(FHandle);
}

void TfmMain::SetWindowState(TWindowState state) {
  if (!FHandle) return;
  switch (state) {
    case TWindowState::wsMinimized:
      ::ShowWindow(FHandle, SW_MINIMIZE);
      break;
    case TWindowState::wsMaximized:
      ::ShowWindow(FHandle, SW_MAXIMIZE);
      break;
    case TWindowState::wsNormal:
      ::ShowWindow(FHandle, ::IsIconic(FHandle) || ::IsZoomed(FHandle) ? SW_RESTORE : SW_SHOWNORMAL);
      break;
  }
}

bool TfmMain::SettingsVisible() const { return FHooks.SettingsVisible && FHooks.SettingsVisible(); }

void TfmMain::ShowSettings() {
  if (FHooks.RefreshSettings) FHooks.RefreshSettings();
}

// The window closes once: the node saves and stops, then the window goes and
// the message loop ends.
void TfmMain::mnExitClick() {
  if (FClosed || !FHandle) return;
  FClosed = true;
  FNode->FormCloseQuery();
  ::DestroyWindow(FHandle);
}

void TfmMain::mnMinimiseThisWindowClick() {
  if (FHandle) ::ShowWindow(FHandle, SW_MINIMIZE);
}

// Whatever the dialog's result, its changes are already in the preferences.
void TfmMain::mnSettingsClick() {
  if (FHooks.ShowSettingsModal) FHooks.ShowSettingsModal(FHandle);
  FNode->SettingsClosed();
}

void TfmMain::mnAboutClick() {
  if (FHooks.ShowAboutModal) FHooks.ShowAboutModal(FHandle);
}

void TfmMain::PopupMenu(POINT screen) {
  const HMENU menu = ::CreatePopupMenu();
  if (!menu) return;
  ::AppendMenuW(menu, MF_STRING, mcExit, L"Exit Program");
  ::AppendMenuW(menu, MF_STRING, mcMinimise, L"Minimise Window");
  ::AppendMenuW(menu, MF_STRING | (FHooks.ShowSettingsModal ? 0 : MF_GRAYED), mcSettings, L"Settings ...");
  ::AppendMenuW(menu, MF_STRING | (FHooks.ShowAboutModal ? 0 : MF_GRAYED), mcAbout, L"About ...");
  // The menu closes when the user clicks elsewhere only if its owner is
  // the foreground window.
  ::SetForegroundWindow(FHandle);
  const auto command = static_cast<UINT>(::TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY,
                                                          screen.x, screen.y, 0, FHandle, nullptr));
  ::DestroyMenu(menu);
  switch (command) {
    case mcExit: mnExitClick(); break;
    case mcMinimise: mnMinimiseThisWindowClick(); break;
    case mcSettings: mnSettingsClick(); break;
    case mcAbout: mnAboutClick(); break;
    default: break;
  }
}

LRESULT TfmMain::WMNCHitTest(WPARAM wParam, LPARAM lParam) {
  const LRESULT platform = ::DefWindowProcW(FHandle, WM_NCHITTEST, wParam, lParam);
  RECT bounds{};
  ::GetWindowRect(FHandle, &bounds);
  const int x = GET_X_LPARAM(lParam) - bounds.left;
  const int y = GET_Y_LPARAM(lParam) - bounds.top;
  return HitTestCode(EdgeHitTest(x, y, bounds.right - bounds.left, bounds.bottom - bounds.top), platform);
}

// A drag anywhere inside the window moves it: the system takes over the
// mouse until the button is released. A press that has not moved yet is a
// click (or the first half of a double click), not a drag.
void TfmMain::FormMouseMove(WPARAM keys, POINT position) {
  if (!(keys & MK_LBUTTON) || !FPressed) return;
  if (position.x == FPressPoint.x && position.y == FPressPoint.y) return;
  FPressed = false;
  ::ReleaseCapture();
  // The cursor's screen position, as the system passes it with a command
  // chosen by the mouse: the move starts from there.
  const DWORD cursor = ::GetMessagePos();
  ::SendMessageW(FHandle, WM_SYSCOMMAND, CON_SysCommandMouseMove, static_cast<LPARAM>(cursor));
}

void TfmMain::FormDblClick() {
  if (::IsZoomed(FHandle) || ::IsIconic(FHandle)) {
    ::ShowWindow(FHandle, SW_RESTORE);
  } else {
    ::ShowWindow(FHandle, SW_MAXIMIZE);
  }
  UpdateDisplay();
}

// The system ends the process soon after this returns: the window closes as
// "Exit Program" closes it, and the program ends the rest at once.
void TfmMain::EndSession() {
  mnExitClick();
  if (FHooks.SessionEnding) FHooks.SessionEnding();
}

void TfmMain::tmrResizeTimer() {
  tmrResize->SetEnabled(false);
  UpdateDisplay();
}

}  // namespace lumaren
