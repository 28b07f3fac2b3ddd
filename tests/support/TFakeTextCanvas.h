#pragma once
// A text canvas without a toolkit: it measures by simple rules and records
// every call, so tests can see what the painter measured and drew, and in
// which order. With em the font's height in pixels (its magnitude;
// CON_FakeDefaultEm for the default height 0):
//   the width of a line is its code points x em / 2;
//   a line of the font is em high;
//   a wrapped text is em high per line, each of its "\n"-separated lines
//   taking as many lines as its width needs of the rectangle's width.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "display/uRegion.h"
#include "platform/TextCanvas.h"

namespace lumaren::test {

inline constexpr int CON_FakeDefaultEm = 16;

class TFakeTextCanvas : public platform::TTextCanvas {
 public:
  // device names the density and resolution, as DeviceContext gives them.
  explicit TFakeTextCanvas(std::string device = "1 96") : Device(std::move(device)) {}

  void SetFont(const std::string& face, std::int32_t height) override;
  void SetMeasuringFont(const std::string& face, std::int32_t height) override;
  void SetColours(TColor text, TColor background) override;
  int TextWidth(const std::string& line) override;
  int WrappedTextHeight(const TRect& r, const std::string& text, platform::TTextAlign align) override;
  int LineHeight() override;
  std::string MeasureContext() override;
  std::string DeviceContext() override { return Device; }
  void DrawText(const TRect& r, const std::string& text, platform::TTextAlign align, bool fillCell) override;
  void FillRect(const TRect& r, TColor colour) override;
  void SetClip(const TRegion& region) override;
  void ClearClip() override;

  // The width the rules give a line in a font of em pixels.
  static int WidthFor(const std::string& line, int em);

  std::string Device;
  // Every call, in order: "SetFont Arial -175", "SetMeasuringFont Arial -1000",
  // "SetColours FFFFFF 000000" (the colour values in hex), "TextWidth AB",
  // "WrappedTextHeight 5 5 395 95 centre A", "LineHeight",
  // "DrawText 5 29 395 70 left fill A", "FillRect 0 0 400 300 000000",
  // "SetClip", "ClearClip".
  std::vector<std::string> Calls;
  // The limit SetClip set, until ClearClip; and every limit set, in order.
  std::optional<TRegion> Clip;
  std::vector<TRegion> ClipsSet;
  // The calls that measured: TextWidth, WrappedTextHeight, LineHeight.
  int Measures = 0;

 private:
  int Em() const;

  std::string FFace;
  std::int32_t FHeight = 0;
  bool FMeasuring = false;
};

// "left", "centre", "right".
std::string AlignName(platform::TTextAlign align);

}  // namespace lumaren::test
