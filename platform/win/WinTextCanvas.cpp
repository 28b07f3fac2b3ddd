/*
 * Adapts the platform-neutral text canvas to a GDI device context. The constructor saves the DC's
 * state and the destructor restores it, so every font, colour, background mode, brush colour and
 * clip set in between is undone, and only then is the canvas's own font deleted. Texts are widened
 * and get CR LF line breaks before they reach DrawTextW and DrawTextExW. Line height and the
 * measure-context key are cached per font, and SetFont clears both caches when it selects a new
 * font.
 */
#include "platform/win/WinTextCanvas.h"

#include <vector>

#include "platform/win/WideText.h"

namespace lumaren::platform {

namespace {

// DrawText takes CR LF as the line break; the painter hands "\n".
std::vector<wchar_t> DrawableText(const std::string& text) {
  // Example: "a\nb" becomes L"a\r\nb" plus a terminator: five characters, of which callers pass
  // four as the length.
  std::vector<wchar_t> wide;
  for (const wchar_t c : Widen(text)) {
    if (c == L'\n') wide.push_back(L'\r');
    wide.push_back(c);
  }
  wide.push_back(L'\0');
  return wide;
}

RECT ToRECT(const TRect& r) { return RECT{r.Left, r.Top, r.Right, r.Bottom}; }

// Only the low 24 bits are kept, because COLORREF's high byte selects palette modes instead of a
// plain RGB value.
COLORREF ToCOLORREF(TColor colour) { return static_cast<COLORREF>(colour & 0xFFFFFF); }

}  // namespace

UINT DrawTextFlags(TTextAlign align) {
  // Any value other than taLeft or taCentre gives DT_RIGHT.
  const UINT horizontal = align == TTextAlign::taLeft ? DT_LEFT : align == TTextAlign::taCentre ? DT_CENTER : DT_RIGHT;
  return DT_NOPREFIX | DT_WORDBREAK | horizontal;
}

static_assert((DT_NOPREFIX | DT_WORDBREAK | DT_LEFT) == 0x810 && (DT_NOPREFIX | DT_WORDBREAK | DT_CENTER) == 0x811 &&
              (DT_NOPREFIX | DT_WORDBREAK | DT_RIGHT) == 0x812 && DT_CALCRECT == 0x400);

TWinTextCanvas::TWinTextCanvas(HDC dc) : FDC(dc), FSavedState(::SaveDC(dc)) {}

TWinTextCanvas::~TWinTextCanvas() {
  ::RestoreDC(FDC, FSavedState);
  // RestoreDC has already selected the DC's original font back, so FFont is no longer selected
  // when it is deleted.
  if (FFont) ::DeleteObject(FFont);
}

void TWinTextCanvas::SetFont(const std::string& face, std::int32_t height) {
  // The fit and the draw often ask for the font they already have.
  if (FFont && face == FFace && height == FHeight) return;
  // GDI's own convention: negative a character height, positive a cell
  // height, 0 the default height.
  const HFONT font = ::CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                   OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                   DEFAULT_PITCH | FF_DONTCARE, Widen(face).substr(0, LF_FACESIZE - 1).c_str());
  // If creation fails, the previous font, face, height and caches all stay as they were.
  if (!font) return;
  ::SelectObject(FDC, font);
  // The new font is selected first so that the old one is no longer in the DC when it is deleted.
  if (FFont) ::DeleteObject(FFont);
  FFont = font;
  FFace = face;
  FHeight = height;
  // Both caches belong to the old font; -1 and an empty key make them recompute on next use.
  FLineHeight = -1;
  FMeasureContext.clear();
}

void TWinTextCanvas::SetColours(TColor text, TColor background) {
  ::SetTextColor(FDC, ToCOLORREF(text));
  ::SetBkColor(FDC, ToCOLORREF(background));
}

int TWinTextCanvas::TextWidth(const std::string& line) {
  const std::wstring wide = Widen(line);
  SIZE size{};
  // Measures one line with no wrapping; a failed call counts as width 0.
  if (!::GetTextExtentPoint32W(FDC, wide.c_str(), static_cast<int>(wide.size()), &size)) return 0;
  return size.cx;
}

int TWinTextCanvas::WrappedTextHeight(const TRect& r, const std::string& text, TTextAlign align) {
  std::vector<wchar_t> wide = DrawableText(text);
  RECT t = ToRECT(r);
  ::DrawTextW(FDC, wide.data(), static_cast<int>(wide.size() - 1), &t, DrawTextFlags(align) | DT_CALCRECT);
  return t.bottom - t.top;
}

int TWinTextCanvas::LineHeight() {
  if (FLineHeight < 0) {
    TEXTMETRICW metrics{};
    // A failed call caches 0, so it is not retried until the font changes.
    FLineHeight = ::GetTextMetricsW(FDC, &metrics) ? metrics.tmHeight : 0;
  }
  return FLineHeight;
}

std::string TWinTextCanvas::MeasureContext() {
  // The face the system realised, which may differ from the one asked for.
  if (FMeasureContext.empty()) {
    wchar_t realised[LF_FACESIZE] = {};
    ::GetTextFaceW(FDC, LF_FACESIZE, realised);
    // Any change of face, realised face, height or resolution gives a different key.
    FMeasureContext = FFace + '\x1f' + Narrow(realised) + '\x1f' + std::to_string(FHeight) + '\x1f' + DeviceContext();
  }
  return FMeasureContext;
}

std::string TWinTextCanvas::DeviceContext() {
  // Text is laid out in device pixels; the resolution picks the default height.
  return "gdi " + std::to_string(::GetDeviceCaps(FDC, LOGPIXELSY));
}

void TWinTextCanvas::DrawText(const TRect& r, const std::string& text, TTextAlign align, bool fillCell) {
  std::vector<wchar_t> wide = DrawableText(text);
  RECT t = ToRECT(r);
  DRAWTEXTPARAMS params{};
  params.cbSize = sizeof params;
  static_assert(sizeof(DRAWTEXTPARAMS) == 20);
  ::SetBkMode(FDC, fillCell ? OPAQUE : TRANSPARENT);
  // Without DT_NOCLIP the text stays inside t.
  ::DrawTextExW(FDC, wide.data(), static_cast<int>(wide.size() - 1), &t, DrawTextFlags(align), &params);
}

void TWinTextCanvas::FillRect(const TRect& r, TColor colour) {
  const RECT rect = ToRECT(r);
  ::SetDCBrushColor(FDC, ToCOLORREF(colour));
  ::FillRect(FDC, &rect, static_cast<HBRUSH>(::GetStockObject(DC_BRUSH)));
}

void TWinTextCanvas::SetClip(const TRegion& region) {
  // With no rectangles the clip stays empty and nothing is drawn until ClearClip.
  HRGN clip = ::CreateRectRgn(0, 0, 0, 0);
  for (const TRect& r : region.Rects()) {
    HRGN part = ::CreateRectRgn(r.Left, r.Top, r.Right, r.Bottom);
    ::CombineRgn(clip, clip, part, RGN_OR);
    ::DeleteObject(part);
  }
  ::SelectClipRgn(FDC, clip);
  ::DeleteObject(clip);
}

void TWinTextCanvas::ClearClip() { ::SelectClipRgn(FDC, nullptr); }

}  // namespace lumaren::platform
