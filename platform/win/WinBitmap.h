#pragma once
// A 32-bit top-down bitmap selected into a memory device context: the main
// window's back buffer, which every redraw goes into before one copy puts it
// on the screen (no flicker), and the canvas of the painting tests.

#include <cstdint>

#include <windows.h>

namespace lumaren::platform {

class TWinBitmap {
 public:
  // A bitmap of width x height pixels (at least 1 x 1), all black.
  TWinBitmap(int width, int height);
  ~TWinBitmap();
  TWinBitmap(const TWinBitmap&) = delete;
  TWinBitmap& operator=(const TWinBitmap&) = delete;

  HDC DC() const { return FDC; }
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  // The colour of pixel (x, y) in the COLORREF layout, red in the low byte.
  // Drawing must be finished first (GdiFlush).
  std::uint32_t Pixel(int x, int y) const;

 private:
  HDC FDC = nullptr;
  HBITMAP FBitmap = nullptr;
  HGDIOBJ FOldBitmap = nullptr;
  const std::uint32_t* FBits = nullptr;
  int FWidth = 0;
  int FHeight = 0;
};

}  // namespace lumaren::platform
