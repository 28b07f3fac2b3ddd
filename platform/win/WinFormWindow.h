#pragma once
// The placement interface of a top-level Win32 window, over
// GetWindowPlacement and SetWindowPlacement: a maximised or minimised window
// keeps its restored placement there, and a window maximised through it
// opens on the monitor its restored placement lies on.

#include <string>

#include <windows.h>

#include "platform/FormWindow.h"

namespace lumaren::platform {

class TWinFormWindow : public TFormWindow {
 public:
  // window outlives this; minimumWidth and minimumHeight are its least outer size.
  TWinFormWindow(HWND window, std::string componentName, int minimumWidth, int minimumHeight);

  std::string ComponentName() const override { return FComponentName; }
  std::int32_t Top() const override;
  std::int32_t Left() const override;
  std::int32_t Height() const override;
  std::int32_t Width() const override;
  void SetTop(std::int32_t value) override;
  void SetLeft(std::int32_t value) override;
  void SetHeight(std::int32_t value) override;
  void SetWidth(std::int32_t value) override;
  bool Maximised() const override;
  void Maximise() override;
  bool IntersectsAnyMonitor() const override;
  TScreenRect VirtualDesktop() const override;
  std::int32_t MinimumHeight() const override { return FMinimumHeight; }
  std::int32_t MinimumWidth() const override { return FMinimumWidth; }

  // The least outer size changes with the monitor's resolution.
  void SetMinimumSize(int width, int height) {
    FMinimumWidth = width;
    FMinimumHeight = height;
  }

 private:
  // The restored placement in screen coordinates.
  RECT NormalRect() const;
  // Makes rect (screen coordinates) the restored placement, keeping the
  // window's state.
  void SetNormalRect(const RECT& rect);

  HWND FWindow;
  std::string FComponentName;
  int FMinimumWidth;
  int FMinimumHeight;
};

}  // namespace lumaren::platform
