#pragma once
// The display's text canvas over a GDI device context: the main window's
// back buffer, a bitmap in the tests. Texts are measured with DrawTextW and
// drawn with DrawTextExW under the flags $810, $811 and $812 (no prefix
// processing, word break, left, centred or right), so an "&" is drawn as
// itself and a line break starts a new line.

#include <cstdint>
#include <string>

#include <windows.h>

#include "platform/TextCanvas.h"

namespace lumaren::platform {

// The DrawText flags of a text drawn with align: DT_NOPREFIX | DT_WORDBREAK
// and the alignment.
UINT DrawTextFlags(TTextAlign align);

class TWinTextCanvas : public TTextCanvas {
 public:
  // Measures and draws on dc, which outlives the canvas; the font, colours,
  // background mode and clip the canvas sets are undone when it ends.
  explicit TWinTextCanvas(HDC dc);
  ~TWinTextCanvas() override;

  void SetFont(const std::string& face, std::int32_t height) override;
  void SetMeasuringFont(const std::string& face, std::int32_t height) override { SetFont(face, height); }
  void SetColours(TColor text, TColor background) override;
  int TextWidth(const std::string& line) override;
  int WrappedTextHeight(const TRect& r, const std::string& text, TTextAlign align) override;
  int LineHeight() override;
  std::string MeasureContext() override;
  std::string DeviceContext() override;
  void DrawText(const TRect& r, const std::string& text, TTextAlign align, bool fillCell) override;
  void FillRect(const TRect& r, TColor colour) override;
  void SetClip(const TRegion& region) override;
  void ClearClip() override;

 private:
  HDC FDC;
  int FSavedState = 0;
  HFONT FFont = nullptr;
  std::string FFace;
  std::int32_t FHeight = 0;
  int FLineHeight = -1;
  std::string FMeasureContext;
};

}  // namespace lumaren::platform
