// The settings dialog: font, colours, node name, group, discovery port and
// network adapter. Every change goes into Prefs the moment the control
// changes; font and colour changes are drawn on the display at once.

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "config/uPreferences.h"
#include "config/win/DialogIds.h"
#include "config/win/DialogPlacement.h"
#include "config/win/Dialogs.h"
#include "platform/CrashReporter.h"
#include "config/win/SettingsText.h"
#include "platform/win/WideText.h"
#include "protocol/uNetworkAdapters.h"
#include "services/uFileHelpers.h"

namespace lumaren {

namespace {

// Holds the state of the one settings dialog, shared by every handler in this file; Dialog is set
// only from WM_INITDIALOG until WM_DESTROY, and while it is set ShowSettingsDialog opens no second
// dialog.
struct TSettingsState {
  // Set by SetSettingsRedraw; FontSettingsChanged calls it after storing, and only if it is set.
  std::function<void()> UpdateDisplay;
  HWND Dialog = nullptr;
  // The tooltip of the adapter combo box, created in InitDialog; it stays null if creation failed,
  // and every use checks for that.
  HWND Hint = nullptr;
  // Owned here: InitDialog creates the image and the font, and EndDialogState deletes them.
  HBITMAP InvertImage = nullptr;
  HFONT GroupFont = nullptr;
  // True while ShowSettings fills the controls: their notifications change nothing.
  bool FLoadingSettingsControls = false;
};

TSettingsState GSettings;

HWND Item(int id) { return ::GetDlgItem(GSettings.Dialog, id); }

// The buffer is one longer than the reported length for the terminator, then cut to the count
// GetWindowTextW really copied.
std::wstring WindowText(HWND window) {
  std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(::GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

// The colour pickers: one entry per colour, its value as the entry's data.
TColor PickerColour(HWND picker) {
  const LRESULT index = ::SendMessageW(picker, CB_GETCURSEL, 0, 0);
  // With no selection the result is 0, the same as a selected colour 0; SetPickerColour tells the
  // two apart with CB_GETCURSEL.
  if (index == CB_ERR) return 0;
  return static_cast<TColor>(::SendMessageW(picker, CB_GETITEMDATA, static_cast<WPARAM>(index), 0));
}

// CB_ADDSTRING returns the index the entry got, and the colour is attached to exactly that index,
// so data and caption stay paired.
void FillPicker(HWND picker) {
  ::SendMessageW(picker, CB_RESETCONTENT, 0, 0);
  for (const TNamedColour& colour : CON_BasicColours) {
    const LRESULT index = ::SendMessageW(picker, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(colour.Caption));
    ::SendMessageW(picker, CB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(colour.Value));
  }
}

void FontSettingsChanged();

// Selects colour, adding an entry for a colour outside the sixteen. As a
// user's choice would, a different colour notifies FontSettingsChanged.
void SetPickerColour(HWND picker, TColor colour) {
  // The old value and whether anything was selected are read before the selection moves, so the
  // notify test below compares against the state as it was.
  const TColor before = PickerColour(picker);
  const bool selected = ::SendMessageW(picker, CB_GETCURSEL, 0, 0) != CB_ERR;
  const LRESULT count = ::SendMessageW(picker, CB_GETCOUNT, 0, 0);
  LRESULT found = CB_ERR;
  // Searches linearly by item data and takes the first match, so a colour already in the list,
  // basic or added earlier, is never added twice.
  for (LRESULT i = 0; i < count && found == CB_ERR; ++i) {
    if (static_cast<TColor>(::SendMessageW(picker, CB_GETITEMDATA, static_cast<WPARAM>(i), 0)) == colour) found = i;
  }
  // An added entry stays until FillPicker resets the list, and ShowSettings does not reset the
  // pickers, so it lasts for the dialog's life.
  if (found == CB_ERR) {
    found = ::SendMessageW(picker, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(platform::Widen(ColourCaption(colour)).c_str()));
    ::SendMessageW(picker, CB_SETITEMDATA, static_cast<WPARAM>(found), static_cast<LPARAM>(colour));
  }
  ::SendMessageW(picker, CB_SETCURSEL, static_cast<WPARAM>(found), 0);
  // While ShowSettings is filling the controls, FontSettingsChanged returns at once, so loading
  // stores nothing; during the invert button's exchange it does store.
  if (!selected || before != colour) FontSettingsChanged();
}

// Sets the adapter combo's tooltip to the full caption of the selected line, or to empty text when
// nothing is selected.
void UpdateHints() {
  const HWND adapters = Item(IDC_edNetworkAdapter);
  const LRESULT index = ::SendMessageW(adapters, CB_GETCURSEL, 0, 0);
  std::wstring text;
  if (index != CB_ERR) {
    text.resize(static_cast<std::size_t>(::SendMessageW(adapters, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0)) + 1);
    const LRESULT length = ::SendMessageW(adapters, CB_GETLBTEXT, static_cast<WPARAM>(index),
                                          reinterpret_cast<LPARAM>(text.data()));
    // A failed read (CB_ERR) leaves the text empty instead of sizing the string from an error
    // value.
    text.resize(length == CB_ERR ? 0 : static_cast<std::size_t>(length));
  }
  TOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  tool.hwnd = GSettings.Dialog;
  tool.uId = reinterpret_cast<UINT_PTR>(adapters);
  tool.lpszText = text.data();
  if (GSettings.Hint) ::SendMessageW(GSettings.Hint, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
}

// Copies Prefs into every control; it does nothing until the dialog exists and Prefs is set.
void ShowSettings() {
  if (!GSettings.Dialog || !Prefs) return;
  // Setting edit text and spin positions sends EN_CHANGE, and the pickers may notify too; this
  // flag makes all those handlers return without storing, and it is cleared only after the last
  // control is filled.
  GSettings.FLoadingSettingsControls = true;
  const HWND fonts = Item(IDC_edTivoraFontName);
  const std::wstring fontName = platform::Widen(Prefs->FontName);
  // An empty font name stays CB_ERR, and selecting index -1 below clears the selection.
  LRESULT font = fontName.empty() ? CB_ERR
                                  : ::SendMessageW(fonts, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                   reinterpret_cast<LPARAM>(fontName.c_str()));
  // A font that is not installed is offered too.
  if (font == CB_ERR && !fontName.empty())
    font = ::SendMessageW(fonts, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(fontName.c_str()));
  ::SendMessageW(fonts, CB_SETCURSEL, static_cast<WPARAM>(font), 0);
  // A stored colour outside the sixteen basic ones gets its own "#RRGGBB" entry from
  // SetPickerColour.
  SetPickerColour(Item(IDC_edTivoraFontColour), Prefs->FontColour);
  SetPickerColour(Item(IDC_edTivoraBackgroundColour), Prefs->BgColour);
  ::SetDlgItemTextW(GSettings.Dialog, IDC_edNodeName, platform::Widen(Prefs->NodeName()).c_str());
  ::SendDlgItemMessageW(GSettings.Dialog, IDC_edGroupSpin, UDM_SETPOS32, 0, Prefs->Group());
  ::SendDlgItemMessageW(GSettings.Dialog, IDC_edMainUDPPortSpin, UDM_SETPOS32, 0, Prefs->DiscoveryPort);
  // The adapter list is rebuilt on every call, so a refresh shows the current adapters;
  // IndexOfName decides which line is selected.
  const HWND adapters = Item(IDC_edNetworkAdapter);
  ::SendMessageW(adapters, CB_RESETCONTENT, 0, 0);
  // Without NetworkAdapterList the combo box stays empty and unselected.
  if (NetworkAdapterList) {
    for (const std::string& line : NetworkAdapterList->AdapterList)
      ::SendMessageW(adapters, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(platform::Widen(line).c_str()));
    ::SendMessageW(adapters, CB_SETCURSEL, static_cast<WPARAM>(NetworkAdapterList->IndexOfName(Prefs->NetworkAdapter)),
                   0);
  }
  // Runs after the selection is set, so the tooltip matches the line now shown.
  UpdateHints();
  GSettings.FLoadingSettingsControls = false;
}

// Reads all three font controls and stores all three, whichever one changed, then marks Prefs
// modified and redraws the display.
void FontSettingsChanged() {
  if (GSettings.FLoadingSettingsControls || !Prefs) return;
  const HWND fonts = Item(IDC_edTivoraFontName);
  const LRESULT index = ::SendMessageW(fonts, CB_GETCURSEL, 0, 0);
  std::wstring name;
  if (index != CB_ERR) {
    name.resize(static_cast<std::size_t>(::SendMessageW(fonts, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0)) + 1);
    const LRESULT length =
        ::SendMessageW(fonts, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(name.data()));
    name.resize(length == CB_ERR ? 0 : static_cast<std::size_t>(length));
  }
  Prefs->FontName = platform::Narrow(name);
  Prefs->FontColour = PickerColour(Item(IDC_edTivoraFontColour));
  Prefs->BgColour = PickerColour(Item(IDC_edTivoraBackgroundColour));
  Prefs->SetModified(true);
  if (GSettings.UpdateDisplay) GSettings.UpdateDisplay();
}

// Each step that changes a picker notifies, so the display shows the
// exchange in two redraws.
void btTivoraInvertColoursClick() {
  // The font colour is saved first because the next line overwrites the font picker; for example,
  // white text on black becomes black on black, then black on white.
  const TColor text = PickerColour(Item(IDC_edTivoraFontColour));
  SetPickerColour(Item(IDC_edTivoraFontColour), PickerColour(Item(IDC_edTivoraBackgroundColour)));
  SetPickerColour(Item(IDC_edTivoraBackgroundColour), text);
}

// Stores the node name on each edit change, but never with control characters in it.
void edNodeNameChange() {
  if (GSettings.FLoadingSettingsControls || !Prefs) return;
  const HWND edit = Item(IDC_edNodeName);
  const std::wstring typed = WindowText(edit);
  const std::wstring clean = WithoutControlCharacters(typed);
  if (clean != typed) {
    // A pasted tab or line break: the edit takes the text without it, and
    // the notification of that change stores it.
    DWORD start = 0;
    ::SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), 0);
    ::SetWindowTextW(edit, clean.c_str());
    // The caret was measured in the text before cleaning, so it is clamped to the new length; for
    // example, "ab<tab>c" with the caret at 4 becomes "abc" with the caret at 3.
    const DWORD caret = static_cast<DWORD>(std::min<std::size_t>(start, clean.size()));
    ::SendMessageW(edit, EM_SETSEL, caret, caret);
    // SetWindowTextW has just sent EN_CHANGE with the clean text and stored it, so storing again
    // here is not needed.
    return;
  }
  Prefs->SetNodeName(platform::Narrow(clean));
}

// The spin edit's value, nothing while its text is not a number in range.
bool SpinValue(int spin, int& value) {
  BOOL error = FALSE;
  // UDM_GETPOS32 sets error when the buddy text is not a number within the range set in
  // InitDialog; for example, typing 300 into the group (range 0 to 255) stores nothing.
  value = static_cast<int>(::SendDlgItemMessageW(GSettings.Dialog, spin, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&error)));
  return !error;
}

void edGroupChange() {
  int value = 0;
  // EN_CHANGE arrives for every keystroke; an intermediate text that does not parse, such as an
  // emptied edit, keeps the last valid value.
  if (GSettings.FLoadingSettingsControls || !Prefs || !SpinValue(IDC_edGroupSpin, value)) return;
  Prefs->SetGroup(value);
}

void edMainUDPPortChange() {
  int value = 0;
  if (GSettings.FLoadingSettingsControls || !Prefs || !SpinValue(IDC_edMainUDPPortSpin, value)) return;
  // The port is written straight to the field, unlike the group, which goes through SetGroup.
  Prefs->DiscoveryPort = value;
}

void edNetworkAdapterChange() {
  if (GSettings.FLoadingSettingsControls || !Prefs) return;
  const LRESULT index = ::SendMessageW(Item(IDC_edNetworkAdapter), CB_GETCURSEL, 0, 0);
  // The index is checked against Count before Items is read; without a valid selection, or without
  // the list, the stored adapter name becomes empty.
  if (index != CB_ERR && NetworkAdapterList && index < NetworkAdapterList->Count()) {
    // The adapter's Name is stored, not the combo line's caption.
    Prefs->NetworkAdapter = NetworkAdapterList->Items(static_cast<int>(index)).Name;
  } else {
    Prefs->NetworkAdapter.clear();
  }
  // Runs after storing so the tooltip follows the new selection.
  UpdateHints();
}

// EnumFontFamiliesExW calls this once per face and character set, so the same family arrives
// several times and is added only if the exact name is not yet listed; returning 1 continues the
// enumeration.
int CALLBACK AddFontFamily(const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM combo) {
  // Vertical variants ("@Name") are not faces of their own.
  if (font->lfFaceName[0] == L'@') return 1;
  const auto picker = reinterpret_cast<HWND>(combo);
  if (::SendMessageW(picker, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(font->lfFaceName)) ==
      CB_ERR)
    ::SendMessageW(picker, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(font->lfFaceName));
  return 1;
}

// Every installed family of every kind: raster, TrueType, OpenType,
// device, fixed and proportional.
void FillFonts(HWND combo) {
  LOGFONTW filter{};
  // With DEFAULT_CHARSET and an empty face name, the enumeration covers every family in every
  // character set.
  filter.lfCharSet = DEFAULT_CHARSET;
  const HDC dc = ::GetDC(nullptr);
  ::EnumFontFamiliesExW(dc, &filter, AddFontFamily, reinterpret_cast<LPARAM>(combo), 0);
  ::ReleaseDC(nullptr, dc);
}

// The invert button's image: the two colours' squares, one over the other.
HBITMAP InvertImage() {
  // Creates a 16 x 16 bitmap compatible with the screen, which the caller owns. The original
  // bitmap is selected back before DeleteDC, so the image is not left inside a device context when
  // the button gets it.
  const HDC screen = ::GetDC(nullptr);
  const HDC dc = ::CreateCompatibleDC(screen);
  const HBITMAP image = ::CreateCompatibleBitmap(screen, 16, 16);
  ::ReleaseDC(nullptr, screen);
  const HGDIOBJ old = ::SelectObject(dc, image);
  RECT all{0, 0, 16, 16};
  ::FillRect(dc, &all, ::GetSysColorBrush(COLOR_BTNFACE));
  ::SelectObject(dc, ::GetStockObject(BLACK_PEN));
  ::SelectObject(dc, ::GetStockObject(WHITE_BRUSH));
  ::Rectangle(dc, 1, 1, 11, 11);
  ::SelectObject(dc, ::GetStockObject(BLACK_BRUSH));
  ::Rectangle(dc, 5, 5, 15, 15);
  ::SelectObject(dc, old);
  ::DeleteDC(dc);
  return image;
}

void DrawPickerItem(const DRAWITEMSTRUCT& item) {
  // ItemID is -1 when there is no item to draw, for example with an empty list; nothing is painted
  // then.
  if (item.itemID == static_cast<UINT>(-1)) return;
  const HDC dc = item.hDC;
  const bool selected = (item.itemState & ODS_SELECTED) != 0;
  ::FillRect(dc, &item.rcItem, ::GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  const int height = item.rcItem.bottom - item.rcItem.top;
  // The swatch is twice as wide as it is tall; for an item 16 pixels high it is 12 tall and 24
  // wide, from left+2 to left+26.
  RECT swatch{item.rcItem.left + 2, item.rcItem.top + 2, item.rcItem.left + 2 + 2 * (height - 4), item.rcItem.bottom - 2};
  // Only the low 24 bits are used; TColor keeps red in the low byte, the same layout as COLORREF,
  // so no reordering is needed.
  const HBRUSH brush = ::CreateSolidBrush(static_cast<COLORREF>(item.itemData & 0xFFFFFF));
  ::FillRect(dc, &swatch, brush);
  ::DeleteObject(brush);
  ::FrameRect(dc, &swatch, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
  // Every caption fits: the basic names are at most 7 characters, and an added caption is the
  // 7-character "#RRGGBB".
  wchar_t caption[64] = {};
  ::SendMessageW(item.hwndItem, CB_GETLBTEXT, item.itemID, reinterpret_cast<LPARAM>(caption));
  RECT text = item.rcItem;
  text.left = swatch.right + 4;
  ::SetBkMode(dc, TRANSPARENT);
  ::SetTextColor(dc, ::GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  ::DrawTextW(dc, caption, -1, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

// The order matters: Dialog is set first because Item reads it, the lists are filled before
// ShowSettings selects in them, and the tooltip exists before ShowSettings calls UpdateHints.
void InitDialog(HWND dialog) {
  GSettings.Dialog = dialog;
  ::SetWindowTextW(dialog, platform::Widen(ProductName() + " Settings").c_str());
  // A negative height asks for a character height of 18 logical units rather than a cell height.
  GSettings.GroupFont = ::CreateFontW(-18, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                      OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                      DEFAULT_PITCH | FF_DONTCARE, L"Segoe UI");
  ::SendDlgItemMessageW(dialog, IDC_gbTivoraFont, WM_SETFONT, reinterpret_cast<WPARAM>(GSettings.GroupFont), FALSE);
  GSettings.InvertImage = InvertImage();
  ::SendDlgItemMessageW(dialog, IDC_btTivoraInvertColours, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(GSettings.InvertImage));
  ::SendDlgItemMessageW(dialog, IDC_edMainUDPPortSpin, UDM_SETRANGE32, 0, 65535);
  ::SendDlgItemMessageW(dialog, IDC_edGroupSpin, UDM_SETRANGE32, 0, 255);
  FillFonts(Item(IDC_edTivoraFontName));
  FillPicker(Item(IDC_edTivoraFontColour));
  FillPicker(Item(IDC_edTivoraBackgroundColour));
  GSettings.Hint = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                                     CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, dialog, nullptr,
                                     ::GetModuleHandleW(nullptr), nullptr);
  TOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  // TTF_IDISHWND makes uId the adapter combo's window handle; TTF_SUBCLASS lets the tooltip see
  // the combo's mouse messages without relaying them.
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = dialog;
  tool.uId = reinterpret_cast<UINT_PTR>(Item(IDC_edNetworkAdapter));
  // The tool needs some text when it is added; UpdateHints replaces this empty string with the
  // real text.
  wchar_t empty[] = L"";
  tool.lpszText = empty;
  if (GSettings.Hint) ::SendMessageW(GSettings.Hint, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  ShowSettings();
  CentreOverOwner(dialog);
}

// Runs on WM_DESTROY. Clearing Dialog lets ShowSettingsDialog open the dialog again, makes
// SettingsDialogVisible report false, and makes ShowSettings do nothing.
void EndDialogState() {
  if (GSettings.InvertImage) ::DeleteObject(GSettings.InvertImage);
  if (GSettings.GroupFont) ::DeleteObject(GSettings.GroupFont);
  GSettings.InvertImage = nullptr;
  GSettings.GroupFont = nullptr;
  GSettings.Hint = nullptr;  // a child of the dialog, gone with it
  GSettings.Dialog = nullptr;
}

INT_PTR DialogMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      InitDialog(dialog);
      return TRUE;
    case WM_MEASUREITEM: {
      auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
      const HDC dc = ::GetDC(dialog);
      // Items are 16 pixels high at 96 DPI, scaled to the display; at 144 DPI, MulDiv(16, 144, 96)
      // gives 24.
      measure->itemHeight = static_cast<UINT>(::MulDiv(16, ::GetDeviceCaps(dc, LOGPIXELSY), 96));
      ::ReleaseDC(dialog, dc);
      return TRUE;
    }
    case WM_DRAWITEM:
      // For WM_DRAWITEM, wParam is the control's ID; only the two colour pickers are drawn here.
      if (wParam == IDC_edTivoraFontColour || wParam == IDC_edTivoraBackgroundColour) {
        DrawPickerItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        return TRUE;
      }
      return FALSE;
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      const int code = HIWORD(wParam);
      // Every change was stored as it was made, so Escape or closing the window undoes nothing;
      // the dialog only ends.
      if (id == IDCANCEL) {
        ::EndDialog(dialog, IDCANCEL);
      } else if (id == IDOK) {
        // Enter in the name edit moves to the next control; the dialog has
        // no OK button.
        if (::GetFocus() == Item(IDC_edNodeName)) ::SendMessageW(dialog, WM_NEXTDLGCTL, 0, FALSE);
      } else if ((id == IDC_edTivoraFontName || id == IDC_edTivoraFontColour || id == IDC_edTivoraBackgroundColour) && code == CBN_SELCHANGE) {
        FontSettingsChanged();
      } else if (id == IDC_btTivoraInvertColours && code == BN_CLICKED) {
        btTivoraInvertColoursClick();
      } else if (id == IDC_edNodeName && code == EN_CHANGE) {
        edNodeNameChange();
      } else if (id == IDC_edGroup && code == EN_CHANGE) {
        edGroupChange();
      } else if (id == IDC_edMainUDPPort && code == EN_CHANGE) {
        edMainUDPPortChange();
      } else if (id == IDC_edNetworkAdapter && code == CBN_SELCHANGE) {
        edNetworkAdapterChange();
      } else {
        // Other commands return FALSE so the dialog manager handles them by default.
        return FALSE;
      }
      return TRUE;
    }
    case WM_DESTROY:
      // Frees the owned font and image and clears the shared state before the dialog window is
      // gone.
      EndDialogState();
      return FALSE;
    default:
      return FALSE;
  }
}

// An exception must not unwind through the system's dialog manager: it is
// reported, and the message counts as not handled.
INT_PTR CALLBACK SettingsProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  try {
    return DialogMessage(dialog, message, wParam, lParam);
  } catch (...) {
    platform::ReportCurrentException("settings dialog");
    return FALSE;
  }
}

}  // namespace

// Replaces any earlier callback; it takes effect at the next font or colour change.
void SetSettingsRedraw(std::function<void()> updateDisplay) { GSettings.UpdateDisplay = std::move(updateDisplay); }

// Returns at once while a dialog is open. DialogBoxParamW blocks until EndDialog, running its own
// message loop.
void ShowSettingsDialog(HWND owner) {
  if (GSettings.Dialog) return;
  ::DialogBoxParamW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_SETTINGS), owner, SettingsProcedure, 0);
}

// The dialog exists only while it is shown modally; a modal dialog becomes
// visible only once its loop first idles, and a change of the preferences
// before that must still reach its controls.
bool SettingsDialogVisible() { return GSettings.Dialog != nullptr; }

// Loads Prefs into the open dialog's controls; with no dialog, ShowSettings returns at once.
void RefreshSettingsDialog() { ShowSettings(); }

HWND SettingsDialogHandle() { return GSettings.Dialog; }

}  // namespace lumaren
