#pragma once
// A message-only window: it receives the timer and socket messages of the
// main thread's message loop and hands them to its owner. It is never shown.

#include <functional>

#include <windows.h>

namespace lumaren::platform {

class TMessageWindow {
 public:
  // Called for every message; the result is the window procedure's answer.
  using THandler = std::function<LRESULT(UINT message, WPARAM wParam, LPARAM lParam)>;

  explicit TMessageWindow(THandler handler);
  ~TMessageWindow();
  TMessageWindow(const TMessageWindow&) = delete;
  TMessageWindow& operator=(const TMessageWindow&) = delete;

  HWND Handle() const { return FHandle; }

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  THandler FHandler;
  HWND FHandle = nullptr;
};

}  // namespace lumaren::platform
