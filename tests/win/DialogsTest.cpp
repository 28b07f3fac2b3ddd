// The settings dialog and the about box from their templates, on the fake
// modules. The dialogs are modal: each test's checks run inside the modal
// loop, from a timer, and then close the dialog as the user would.

#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <string>

#include "config/uPreferences.h"
#include "config/win/DialogIds.h"
#include "config/win/Dialogs.h"
#include "protocol/uNetworkAdapters.h"
#include "support/TNodeModules.h"

namespace lumaren {
namespace {

// Points at the checks owned by the running WhileShown; it is set only while show runs and is null
// otherwise.
std::function<void()>* GInsideDialog = nullptr;

// The timer is killed before the checks run, so the modal loop's later ticks cannot run them a
// second time.
void CALLBACK RunInsideDialog(HWND, UINT, UINT_PTR timer, DWORD) {
  ::KillTimer(nullptr, timer);
  if (GInsideDialog) (*GInsideDialog)();
}

// Runs show, a modal dialog, with checks running once it is up.
void WhileShown(const std::function<void()>& show, std::function<void()> checks) {
  // A thread timer with no window is dispatched by the modal dialog's own message loop on this
  // thread, so the checks run after about 10 ms with the dialog up.
  GInsideDialog = &checks;
  ::SetTimer(nullptr, 0, 10, RunInsideDialog);
  // show blocks until the dialog closes, so the checks must close it for this to return.
  show();
  GInsideDialog = nullptr;
}

// Text longer than the 256-character buffer comes back cut off.
std::wstring Text(HWND dialog, int id) {
  wchar_t text[256] = {};
  ::GetDlgItemTextW(dialog, id, text, 256);
  return text;
}

// "(none)" stands for a combo box with no selection.
std::wstring Selected(HWND dialog, int id) {
  const LRESULT index = ::SendDlgItemMessageW(dialog, id, CB_GETCURSEL, 0, 0);
  if (index == CB_ERR) return L"(none)";
  wchar_t text[256] = {};
  ::SendDlgItemMessageW(dialog, id, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
  return text;
}

// Sends the notification as the control itself would, with its handle in lParam.
void Command(HWND dialog, int id, int code) {
  ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(::GetDlgItem(dialog, id)));
}

// SetUp loads the preferences and counts redraws through the dialog's redraw callback; TearDown
// removes the callback so no later test counts into a dead fixture.
class SettingsDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    Prefs->Load();
    SetSettingsRedraw([this] { ++Redraws; });
  }
  void TearDown() override { SetSettingsRedraw({}); }

  // Shows the dialog, runs checks in it, and closes it with its close button.
  void Check(const std::function<void(HWND)>& checks) {
    // ran proves the timer fired inside the modal loop; an ASSERT failure leaves only the lambda,
    // not the test.
    bool ran = false;
    WhileShown([] { ShowSettingsDialog(nullptr); },
               [&] {
                 const HWND dialog = SettingsDialogHandle();
                 ASSERT_NE(dialog, nullptr);
                 ran = true;
                 checks(dialog);
                 ::SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
               });
    EXPECT_TRUE(ran);
    // After the close the dialog's handle is cleared.
    EXPECT_EQ(SettingsDialogHandle(), nullptr);
  }

  test::TNodeModules Modules;
  int Redraws = 0;
};

TEST_F(SettingsDialog, ShowsTheDefaultPreferencesWithoutChangingThem) {
  Check([&](HWND dialog) {
    wchar_t caption[64] = {};
    ::GetWindowTextW(dialog, caption, 64);
    EXPECT_STREQ(caption, L"Lumaren Settings");
    EXPECT_TRUE(SettingsDialogVisible());
    EXPECT_EQ(Selected(dialog, IDC_edTivoraFontName), L"Courier New");
    EXPECT_EQ(Selected(dialog, IDC_edTivoraFontColour), L"White");
    EXPECT_EQ(Selected(dialog, IDC_edTivoraBackgroundColour), L"Black");
    EXPECT_EQ(Text(dialog, IDC_edNodeName), L"Lumaren");
    EXPECT_EQ(Text(dialog, IDC_edGroup), L"1");
    EXPECT_EQ(Text(dialog, IDC_edMainUDPPort), L"1965");
    // The adapter list holds every adapter with the first one selected.
    EXPECT_EQ(::SendDlgItemMessageW(dialog, IDC_edNetworkAdapter, CB_GETCURSEL, 0, 0), 0);
    EXPECT_EQ(::SendDlgItemMessageW(dialog, IDC_edNetworkAdapter, CB_GETCOUNT, 0, 0), NetworkAdapterList->Count());
  });
  // Showing the dialog alone neither marks the preferences modified nor redraws.
  EXPECT_FALSE(Prefs->Modified());
  EXPECT_EQ(Redraws, 0);
}

TEST_F(SettingsDialog, InvertExchangesTheColoursInTwoRedraws) {
  Check([&](HWND dialog) {
    // One click swaps both colours and redraws once for each.
    Command(dialog, IDC_btTivoraInvertColours, BN_CLICKED);
    EXPECT_EQ(Selected(dialog, IDC_edTivoraFontColour), L"Black");
    EXPECT_EQ(Selected(dialog, IDC_edTivoraBackgroundColour), L"White");
  });
  EXPECT_EQ(Prefs->FontColour, 0x000000u);
  EXPECT_EQ(Prefs->BgColour, 0xFFFFFFu);
  EXPECT_TRUE(Prefs->Modified());
  EXPECT_EQ(Redraws, 2);
}

TEST_F(SettingsDialog, ColourPickedAndColourFromElsewhere) {
  // A colour outside the list is shown as hex with its bytes in reverse order.
  Prefs->BgColour = 0x123456;  // none of the sixteen
  Check([&](HWND dialog) {
    EXPECT_EQ(Selected(dialog, IDC_edTivoraBackgroundColour), L"#563412");
    ::SendDlgItemMessageW(dialog, IDC_edTivoraFontColour, CB_SETCURSEL, 9, 0);  // Red
    // CB_SETCURSEL sends no notification of its own, so the test sends the selection change; only
    // the font colour changes, with one redraw.
    Command(dialog, IDC_edTivoraFontColour, CBN_SELCHANGE);
  });
  EXPECT_EQ(Prefs->FontColour, 0x0000FFu);
  EXPECT_EQ(Prefs->BgColour, 0x123456u);
  EXPECT_EQ(Redraws, 1);
}

TEST_F(SettingsDialog, NodeNameIsStoredAsTypedWithoutControlCharacters) {
  Check([&](HWND dialog) {
    ::SetDlgItemTextW(dialog, IDC_edNodeName, L"");
    // While the edit is empty the stored name falls back to a default, but the edit is left empty.
    EXPECT_EQ(Prefs->NodeName(), "Tivora");
    EXPECT_EQ(Text(dialog, IDC_edNodeName), L"");
    ::SetDlgItemTextW(dialog, IDC_edNodeName, L"Stage\tleft\r\n");
    // Tab, CR and LF are removed from the edit itself as well as from the stored name.
    EXPECT_EQ(Text(dialog, IDC_edNodeName), L"Stageleft");
    EXPECT_EQ(Prefs->NodeName(), "Stageleft");
  });
  // Name edits are stored without marking the preferences modified or redrawing.
  EXPECT_FALSE(Prefs->Modified());
  EXPECT_EQ(Redraws, 0);
}

// The dialog has no OK button: Enter in the name edit goes on to the next
// control in the tab order, the port, and leaves the dialog open.
TEST_F(SettingsDialog, EnterInTheNameEditMovesOn) {
  Check([&](HWND dialog) {
    ::SetFocus(::GetDlgItem(dialog, IDC_edNodeName));
    ::SendMessageW(dialog, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(::GetFocus(), ::GetDlgItem(dialog, IDC_edMainUDPPort));
    EXPECT_EQ(SettingsDialogHandle(), dialog);
  });
}

TEST_F(SettingsDialog, GroupPortAndAdapterNeitherModifyNorRedraw) {
  // Index 1 is selected below, so at least two adapters must be listed.
  ASSERT_GE(NetworkAdapterList->Count(), 2);
  Check([&](HWND dialog) {
    ::SetDlgItemTextW(dialog, IDC_edGroup, L"7");
    ::SetDlgItemTextW(dialog, IDC_edMainUDPPort, L"2001");
    ::SendDlgItemMessageW(dialog, IDC_edNetworkAdapter, CB_SETCURSEL, 1, 0);
    Command(dialog, IDC_edNetworkAdapter, CBN_SELCHANGE);
  });
  EXPECT_EQ(Prefs->Group(), 7);
  EXPECT_EQ(Prefs->DiscoveryPort, 2001);
  EXPECT_EQ(Prefs->NetworkAdapter, NetworkAdapterList->Items(1).Name);
  // These settings are stored at once but not counted as modifications.
  EXPECT_FALSE(Prefs->Modified());
  EXPECT_EQ(Redraws, 0);
}

TEST_F(SettingsDialog, MissingFontIsOfferedAndAnOpenDialogFollowsThePreferences) {
  // A face that is not installed is still added to the list and selected.
  Prefs->FontName = "No Such Face";
  Check([&](HWND dialog) {
    EXPECT_EQ(Selected(dialog, IDC_edTivoraFontName), L"No Such Face");
    Prefs->SetNodeName("Remote");
    // RefreshSettingsDialog pushes preferences changed elsewhere into the open dialog.
    RefreshSettingsDialog();
    EXPECT_EQ(Text(dialog, IDC_edNodeName), L"Remote");
  });
  EXPECT_FALSE(Prefs->Modified());
}

TEST(AboutBox, ShowsNameAndVersionEveryTime) {
  test::TNodeModules modules;
  // Showing the box twice checks that a second showing fills in its fields again.
  for (int showing = 0; showing < 2; ++showing) {
    bool ran = false;
    WhileShown([] { ShowAboutBox(nullptr); },
               [&] {
                 // The box is found by the standard dialog class and its caption, and none is left
                 // once IDOK closes it.
                 const HWND about = ::FindWindowW(L"#32770", L"About");
                 ASSERT_NE(about, nullptr);
                 ran = true;
                 EXPECT_EQ(Text(about, IDC_laProgramName), L"Lumaren");
                 EXPECT_EQ(Text(about, IDC_laProgramVersion), L"Version 1.0.4.0");
                 // Enter: the OK button is the default.
                 ::SendMessageW(about, WM_COMMAND, IDOK, 0);
               });
    EXPECT_TRUE(ran);
    EXPECT_EQ(::FindWindowW(L"#32770", L"About"), nullptr);
  }
}

}  // namespace
}  // namespace lumaren
