// The about box: the maker's banner, the program's name and version, the
// rights notice and the link to the maker's web page.

#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include "config/win/DialogIds.h"
#include "config/win/Dialogs.h"
#include "platform/CrashReporter.h"
#include "config/win/DialogPlacement.h"
#include "platform/win/WideText.h"
#include "services/uFileHelpers.h"

namespace lumaren {

namespace {

// Arial at a point size for the dialog's resolution.
HFONT ArialFont(HWND dialog, int points, int weight) {
  const HDC dc = ::GetDC(dialog);
  // The negative height asks for the character height rather than the cell height. For example, 10
  // points at 96 dpi gives MulDiv(10, 96, 72) = 13, so the height is -13.
  const int height = -::MulDiv(points, ::GetDeviceCaps(dc, LOGPIXELSY), 72);
  ::ReleaseDC(dialog, dc);
  return ::CreateFontW(height, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"Arial");
}

// Owned by ShowAboutBox's stack frame, and filled in at WM_INITDIALOG. The destructor deletes the
// fonts only after the modal dialog and its controls are gone, so no control still uses them.
struct TAboutFonts {
  HFONT Label = nullptr;
  HFONT Banner = nullptr;
  HFONT Credits = nullptr;
  ~TAboutFonts() {
    for (HFONT font : {Label, Banner, Credits})
      if (font) ::DeleteObject(font);
  }
};

// The banner: the maker's name centred, bold, its initial letter red, and a
// smaller line of credits below.
void DrawBanner(const DRAWITEMSTRUCT& item, const TAboutFonts& fonts) {
  const HDC dc = item.hDC;
  RECT r = item.rcItem;
  ::FillRect(dc, &r, ::GetSysColorBrush(COLOR_BTNFACE));
  ::SetBkMode(dc, TRANSPARENT);
  const HGDIOBJ old = ::SelectObject(dc, fonts.Banner);
  const std::wstring initial = L"T";
  const std::wstring rest = L"ivora";
  SIZE first{}, second{};
  ::GetTextExtentPoint32W(dc, initial.c_str(), 1, &first);
  ::GetTextExtentPoint32W(dc, rest.c_str(), static_cast<int>(rest.size()), &second);
  const int height = r.bottom - r.top;
  // Example: a banner 200 wide with extents of 20 and 80 puts the red initial at left + 50 and the
  // rest right after it at left + 70.
  int x = r.left + (r.right - r.left - first.cx - second.cx) / 2;
  const int y = r.top + height / 10;
  ::SetTextColor(dc, RGB(255, 0, 0));
  ::TextOutW(dc, x, y, initial.c_str(), 1);
  x += first.cx;
  ::SetTextColor(dc, RGB(0, 0, 0));
  ::TextOutW(dc, x, y, rest.c_str(), static_cast<int>(rest.size()));
  ::SelectObject(dc, fonts.Credits);
  // The credits line starts one initial's height below the banner text.
  RECT credits{r.left, y + first.cy, r.right, r.bottom};
  ::DrawTextW(dc, L"Display nodes for the local network", -1, &credits, DT_CENTER | DT_TOP | DT_NOPREFIX | DT_SINGLELINE);
  ::SelectObject(dc, old);
}

INT_PTR DialogMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // Read again for every message; before WM_INITDIALOG stores it, the slot is null, hence the
  // check under WM_DRAWITEM.
  auto* fonts = reinterpret_cast<TAboutFonts*>(::GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      // lParam is the TAboutFonts address passed through DialogBoxParamW. It is kept in DWLP_USER
      // so that later messages find the fonts.
      fonts = reinterpret_cast<TAboutFonts*>(lParam);
      ::SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      fonts->Label = ArialFont(dialog, 10, FW_NORMAL);
      fonts->Banner = ArialFont(dialog, 16, FW_BOLD);
      fonts->Credits = ArialFont(dialog, 8, FW_NORMAL);
      for (int id : {IDC_laProgramName, IDC_laProgramVersion, IDC_laCopyright, IDC_laWebLink})
        ::SendDlgItemMessageW(dialog, id, WM_SETFONT, reinterpret_cast<WPARAM>(fonts->Label), FALSE);
      ::SetDlgItemTextW(dialog, IDC_laProgramName, platform::Widen(ProductName()).c_str());
      ::SetDlgItemTextW(dialog, IDC_laProgramVersion, platform::Widen("Version " + ProductVersion()).c_str());
      CentreOverOwner(dialog);
      // TRUE lets the dialog manager give the first control the focus.
      return TRUE;
    }
    case WM_DRAWITEM:
      if (wParam == IDC_RTFLabel1 && fonts) {
        DrawBanner(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam), *fonts);
        return TRUE;
      }
      return FALSE;
    case WM_NOTIFY: {
      const auto* notify = reinterpret_cast<const NMHDR*>(lParam);
      if (notify->idFrom == IDC_laWebLink && (notify->code == NM_CLICK || notify->code == NM_RETURN)) {
        ::ShellExecuteW(dialog, L"open", CON_MakerWebAddress, nullptr, nullptr, SW_SHOWNORMAL);
        return TRUE;
      }
      return FALSE;
    }
    case WM_COMMAND:
      // OK, Enter and Esc.
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        ::EndDialog(dialog, IDOK);
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

// An exception must not unwind through the system's dialog manager: it is
// reported, and the message counts as not handled.
INT_PTR CALLBACK AboutProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  try {
    return DialogMessage(dialog, message, wParam, lParam);
  } catch (...) {
    platform::ReportCurrentException("about box");
    return FALSE;
  }
}

}  // namespace

void ShowAboutBox(HWND owner) {
  // DialogBoxParamW returns only after the dialog has ended, so this object outlives every message
  // that uses it.
  TAboutFonts fonts;
  ::DialogBoxParamW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_ABOUT), owner, AboutProcedure,
                    reinterpret_cast<LPARAM>(&fonts));
}

}  // namespace lumaren
