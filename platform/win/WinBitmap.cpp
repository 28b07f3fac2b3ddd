/*
 * TWinBitmap owns a memory device context with a 32-bit top-down DIB section selected into it, so
 * GDI drawing into that context lands in memory that FBits points at. Pixel reads that memory
 * directly and reorders the colour bytes. The destructor reselects the original bitmap before
 * deleting, since a selected bitmap cannot be deleted.
 */
#include "platform/win/WinBitmap.h"

#include <algorithm>
#include <stdexcept>

namespace lumaren::platform {

// Sizes below 1 become 1, so a zero or negative request still yields a one-pixel bitmap.
TWinBitmap::TWinBitmap(int width, int height) : FWidth(std::max(width, 1)), FHeight(std::max(height, 1)) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = FWidth;
  info.bmiHeader.biHeight = -FHeight;  // top-down: row 0 first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  FDC = ::CreateCompatibleDC(nullptr);
  if (FDC) FBitmap = ::CreateDIBSection(FDC, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!FDC || !FBitmap) {
    if (FDC) ::DeleteDC(FDC);
    throw std::runtime_error("cannot make a bitmap of " + std::to_string(FWidth) + " x " + std::to_string(FHeight));
  }
  FBits = static_cast<const std::uint32_t*>(bits);
  FOldBitmap = ::SelectObject(FDC, FBitmap);
}

TWinBitmap::~TWinBitmap() {
  ::SelectObject(FDC, FOldBitmap);
  ::DeleteObject(FBitmap);
  ::DeleteDC(FDC);
}

std::uint32_t TWinBitmap::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= FWidth || y >= FHeight) throw std::out_of_range("pixel outside the bitmap");
  // The DIB holds blue, green, red, unused from the low byte up.
  const std::uint32_t bgr = FBits[static_cast<std::size_t>(y) * FWidth + x];
  // Red moves to the low byte and blue to the third: stored 0x00112233 (red 0x11, green 0x22, blue
  // 0x33) is returned as 0x00332211.
  return ((bgr >> 16) & 0xFF) | (bgr & 0xFF00) | ((bgr & 0xFF) << 16);
}

}  // namespace lumaren::platform
