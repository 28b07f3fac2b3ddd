/*
 * A hidden message-only window whose messages go to a stored handler. The class is registered with
 * the default procedure once per module; each window then stores its owner in the user data slot
 * and swaps in the static Procedure, which looks the owner up and forwards. The destructor clears
 * that slot before destroying, so late messages fall back to the default procedure.
 */
#include "platform/win/MessageWindow.h"

#include <stdexcept>

namespace lumaren::platform {

namespace {

constexpr wchar_t CON_ClassName[] = L"LumarenMessageWindow";

void RegisterClassOnce() {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.hInstance = ::GetModuleHandleW(nullptr);
  windowClass.lpszClassName = CON_ClassName;
  // A class that is already registered is reused, so a second window does not fail on
  // registration.
  if (::GetClassInfoExW(windowClass.hInstance, CON_ClassName, &windowClass)) return;
  windowClass.lpfnWndProc = ::DefWindowProcW;
  if (!::RegisterClassExW(&windowClass)) throw std::runtime_error("cannot register the message window class");
}

}  // namespace

TMessageWindow::TMessageWindow(THandler handler) : FHandler(std::move(handler)) {
  RegisterClassOnce();
  // The HWND_MESSAGE parent makes it message-only; it cannot be shown.
  FHandle = ::CreateWindowExW(0, CON_ClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              ::GetModuleHandleW(nullptr), nullptr);
  if (!FHandle) throw std::runtime_error("cannot create a message window");
  ::SetWindowLongPtrW(FHandle, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  ::SetWindowLongPtrW(FHandle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TMessageWindow::Procedure));
}

TMessageWindow::~TMessageWindow() {
  // No message reaches the owner once it is going.
  ::SetWindowLongPtrW(FHandle, GWLP_USERDATA, 0);
  ::DestroyWindow(FHandle);
}

LRESULT CALLBACK TMessageWindow::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<TMessageWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  // A cleared slot, during creation or teardown, or an empty handler gets default handling.
  if (!self || !self->FHandler) return ::DefWindowProcW(window, message, wParam, lParam);
  // A copy: the handler may destroy this window and its owner.
  const THandler handler = self->FHandler;
  return handler(message, wParam, lParam);
}

}  // namespace lumaren::platform
