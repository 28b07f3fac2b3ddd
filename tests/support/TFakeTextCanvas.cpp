/*
 * Fakes text measuring and drawing: font calls set the face, height and measuring flag that Em and
 * MeasureContext read, measuring calls apply the header's rules and count themselves in Measures,
 * and every call, drawing included, is appended to Calls as text.
 */
#include "support/TFakeTextCanvas.h"

#include <cstdio>
#include <cstdlib>

namespace lumaren::test {

namespace {

std::string Hex(TColor colour) {
  char text[16];
  // At least six upper-case hex digits, so 0xFF prints as "0000FF".
  std::snprintf(text, sizeof text, "%06X", static_cast<unsigned>(colour));
  return text;
}

std::string RectText(const TRect& r) {
  return std::to_string(r.Left) + ' ' + std::to_string(r.Top) + ' ' + std::to_string(r.Right) + ' ' +
         std::to_string(r.Bottom);
}

int CodePoints(const std::string& text) {
  int count = 0;
  for (const char c : text) {
    // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so the two-byte "é"
    // counts once.
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  }
  return count;
}

}  // namespace

std::string AlignName(platform::TTextAlign align) {
  switch (align) {
    case platform::TTextAlign::taLeft:
      return "left";
    case platform::TTextAlign::taCentre:
      return "centre";
    case platform::TTextAlign::taRight:
      return "right";
  }
  // Reached only for a value outside the three named alignments.
  return "?";
}

// Integer division: "AB" at em 16 is 2 x 16 / 2 = 16, and "A" at em 15 is 7.
int TFakeTextCanvas::WidthFor(const std::string& line, int em) { return CodePoints(line) * em / 2; }

// The sign of the height is dropped, so heights -175 and 175 both give em 175.
int TFakeTextCanvas::Em() const { return FHeight == 0 ? CON_FakeDefaultEm : std::abs(FHeight); }

void TFakeTextCanvas::SetFont(const std::string& face, std::int32_t height) {
  Calls.push_back("SetFont " + face + ' ' + std::to_string(height));
  FFace = face;
  FHeight = height;
  FMeasuring = false;
}

void TFakeTextCanvas::SetMeasuringFont(const std::string& face, std::int32_t height) {
  Calls.push_back("SetMeasuringFont " + face + ' ' + std::to_string(height));
  FFace = face;
  FHeight = height;
  FMeasuring = true;
}

void TFakeTextCanvas::SetColours(TColor text, TColor background) {
  Calls.push_back("SetColours " + Hex(text) + ' ' + Hex(background));
}

int TFakeTextCanvas::TextWidth(const std::string& line) {
  Calls.push_back("TextWidth " + line);
  ++Measures;
  return WidthFor(line, Em());
}

int TFakeTextCanvas::WrappedTextHeight(const TRect& r, const std::string& text, platform::TTextAlign align) {
  Calls.push_back("WrappedTextHeight " + RectText(r) + ' ' + AlignName(align) + ' ' + text);
  ++Measures;
  int lines = 0;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find('\n', start);
    const int width = WidthFor(text.substr(start, end == std::string::npos ? std::string::npos : end - start), Em());
    // Lines needed round up: at em 16 a 60-character segment is 480 wide and in a 390-wide
    // rectangle takes (480 + 389) / 390 = 2 lines; an empty segment, as after a trailing "\n",
    // still takes one.
    lines += r.Width() > 0 && width > r.Width() ? (width + r.Width() - 1) / r.Width() : 1;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines * Em();
}

int TFakeTextCanvas::LineHeight() {
  Calls.push_back("LineHeight");
  ++Measures;
  return Em();
}

std::string TFakeTextCanvas::MeasureContext() {
  // The text changes with face, height, measuring mode or device, with a 0x1F byte between the
  // font part and the device.
  return FFace + ' ' + std::to_string(FHeight) + (FMeasuring ? " measuring" : "") + '\x1f' + Device;
}

void TFakeTextCanvas::DrawText(const TRect& r, const std::string& text, platform::TTextAlign align,
                               bool fillCell) {
  Calls.push_back("DrawText " + RectText(r) + ' ' + AlignName(align) + (fillCell ? " fill " : " nofill ") + text);
}

void TFakeTextCanvas::FillRect(const TRect& r, TColor colour) {
  Calls.push_back("FillRect " + RectText(r) + ' ' + Hex(colour));
}

void TFakeTextCanvas::SetClip(const TRegion& region) {
  Calls.push_back("SetClip");
  Clip = region;
  ClipsSet.push_back(region);
}

void TFakeTextCanvas::ClearClip() {
  Calls.push_back("ClearClip");
  // ClipsSet keeps its history across ClearClip.
  Clip.reset();
}

}  // namespace lumaren::test
