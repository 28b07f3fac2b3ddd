// The Win32 main window over the node, on the fake modules: its hit test,
// double click, drawing into the back buffer, placement and the end of the
// session. Under Wine, so pixels are checked by relation only.

#include <gtest/gtest.h>

#include <windowsx.h>

#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0
#endif

#include <filesystem>
#include <optional>

#include "config/uPreferences.h"
#include "config/win/DialogPlacement.h"
#include "config/win/SettingsText.h"
#include "display/win/main.h"
#include "platform/Files.h"
#include "platform/win/WinBitmap.h"
#include "support/TNodeModules.h"
#include "win/TMessagePump.h"

namespace lumaren {
namespace {

using namespace std::chrono_literals;

class MainWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    TfmMainHooks hooks;
    hooks.SessionEnding = [this] { ++SessionEnds; };
    Window = std::make_unique<TfmMain>(Modules.Clock.Factory(), Modules.ConfigHome(), &Modules.MainFormSlot,
                                       std::move(hooks));
    Window->Show();
  }

  void TearDown() override {
    if (Window) Window->mnExitClick();
    Window.reset();
  }

  // Lets the window handle what is queued and paint.
  void Settle() {
    test::PumpFor(50ms);
    if (Window->Handle()) ::UpdateWindow(Window->Handle());
  }

  // Whether the back buffer shows anything besides its top-left pixel's colour.
  bool HasInk() const {
    const platform::TWinBitmap& back = Window->BackBuffer();
    const auto background = back.Pixel(0, 0);
    for (int y = 0; y < back.Height(); y += 2)
      for (int x = 0; x < back.Width(); x += 2)
        if (back.Pixel(x, y) != background) return true;
    return false;
  }

  test::TNodeModules Modules;
  std::unique_ptr<TfmMain> Window;
  int SessionEnds = 0;
};

TEST_F(MainWindow, HitTestResizesInTheBandAlongEachEdgeAndMovesElsewhere) {
  const HWND window = Window->Handle();
  ASSERT_TRUE(::SetWindowPos(window, nullptr, 100, 80, 400, 300, SWP_NOZORDER));
  struct TCase {
    int X, Y;  // from the window's top-left pixel
    LRESULT Expected;
  };
  const TCase cases[] = {
      {3, 3, HTTOPLEFT},       {396, 3, HTTOPRIGHT}, {3, 296, HTBOTTOMLEFT}, {396, 296, HTBOTTOMRIGHT},
      {200, 3, HTTOP},         {3, 150, HTLEFT},     {200, 296, HTBOTTOM},   {396, 150, HTRIGHT},
      {0, 150, HTLEFT},        {6, 150, HTLEFT},     {399, 150, HTRIGHT},    {393, 150, HTRIGHT},
      {7, 7, HTCLIENT},        {200, 150, HTCLIENT}, {392, 292, HTCLIENT},
  };
  for (const TCase& c : cases) {
    const LPARAM at = MAKELPARAM(100 + c.X, 80 + c.Y);
    EXPECT_EQ(::SendMessageW(window, WM_NCHITTEST, 0, at), c.Expected) << c.X << ", " << c.Y;
  }
}

TEST_F(MainWindow, DoubleClickMaximisesAndRestores) {
  const HWND window = Window->Handle();
  ASSERT_FALSE(::IsZoomed(window));
  ::SendMessageW(window, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(50, 50));
  EXPECT_TRUE(::IsZoomed(window));
  ::SendMessageW(window, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(50, 50));
  EXPECT_FALSE(::IsZoomed(window));
}

TEST_F(MainWindow, DrawsTheContentIntoItsBackBufferAndClearsItAtExpiry) {
  // The default screen is drawn once the size has settled.
  Modules.Clock.Advance(100);
  Settle();
  EXPECT_TRUE(HasInk());
  Window->Node().Acknowledge("test");
  Settle();
  EXPECT_TRUE(HasInk());
  Modules.Clock.Advance(1000);  // "Connected" expires
  Settle();
  EXPECT_FALSE(HasInk());
}

TEST_F(MainWindow, ResizeRedrawsOnceTheSizeHasSettled) {
  Modules.Clock.Advance(100);
  Settle();
  ::SetWindowPos(Window->Handle(), nullptr, 0, 0, 700, 500, SWP_NOZORDER | SWP_NOMOVE);
  EXPECT_EQ(Window->BackBuffer().Width(), 700);
  EXPECT_EQ(Window->BackBuffer().Height(), 500);
  Modules.Clock.Advance(100);
  Settle();
  EXPECT_TRUE(HasInk());
}

// A placement (from the preferences or a message) never makes the window
// smaller than its least size.
TEST_F(MainWindow, PlacementKeepsTheLeastSize) {
  platform::TFormWindow* form = Modules.MainFormSlot;
  ASSERT_NE(form, nullptr);
  form->SetWidth(50);
  form->SetHeight(-5);
  EXPECT_EQ(form->Width(), form->MinimumWidth());
  EXPECT_EQ(form->Height(), form->MinimumHeight());
  EXPECT_GE(form->MinimumWidth(), CON_MinimumClientSize);
  RECT r{};
  ::GetWindowRect(Window->Handle(), &r);
  EXPECT_EQ(r.right - r.left, form->MinimumWidth());
}

// The placement interface keeps a maximised window's restored rectangle.
TEST_F(MainWindow, PlacementOfAMaximisedWindowIsItsRestoredRectangle) {
  platform::TFormWindow* form = Modules.MainFormSlot;
  ASSERT_NE(form, nullptr);
  form->SetLeft(40);
  form->SetTop(30);
  form->SetWidth(320);
  form->SetHeight(240);
  form->Maximise();
  EXPECT_TRUE(form->Maximised());
  EXPECT_EQ(form->Left(), 40);
  EXPECT_EQ(form->Top(), 30);
  EXPECT_EQ(form->Width(), 320);
  EXPECT_EQ(form->Height(), 240);
  form->SetWidth(330);
  EXPECT_TRUE(form->Maximised());
  EXPECT_EQ(form->Width(), 330);
  Window->SetWindowState(TWindowState::wsNormal);
  RECT r{};
  ::GetWindowRect(Window->Handle(), &r);
  EXPECT_EQ(r.left, 40);
  EXPECT_EQ(r.right - r.left, 330);
}

// Moved to a monitor of another resolution, the window takes the size the
// system suggests and its least size follows the resolution.
TEST_F(MainWindow, ResolutionChangeTakesTheSuggestedRectangle) {
  RECT suggested{50, 60, 50 + 786, 60 + 658};
  ::SendMessageW(Window->Handle(), WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
  RECT r{};
  ::GetWindowRect(Window->Handle(), &r);
  EXPECT_EQ(r.left, 50);
  EXPECT_EQ(r.top, 60);
  EXPECT_EQ(r.right - r.left, 786);
  EXPECT_EQ(r.bottom - r.top, 658);
  EXPECT_EQ(Modules.MainFormSlot->MinimumWidth(), CON_MinimumClientSize * 3 / 2);
  EXPECT_EQ(Window->BackBuffer().Width(), 786);
}

// The end of the session closes the window as "Exit Program" does (the
// preferences are saved) and lets the program end the rest at once.
TEST_F(MainWindow, SessionEndClosesAsExitProgram) {
  const std::string preferences = Modules.PreferencesPath();
  std::error_code error;
  std::filesystem::remove(platform::Utf8Path(preferences), error);
  EXPECT_EQ(::SendMessageW(Window->Handle(), WM_QUERYENDSESSION, 0, 0), TRUE);
  ::SendMessageW(Window->Handle(), WM_ENDSESSION, TRUE, 0);
  EXPECT_EQ(SessionEnds, 1);
  EXPECT_EQ(Window->Handle(), nullptr);
  EXPECT_TRUE(std::filesystem::exists(platform::Utf8Path(preferences)));
}

TEST_F(MainWindow, CancelledSessionEndChangesNothing) {
  ::SendMessageW(Window->Handle(), WM_ENDSESSION, FALSE, 0);
  EXPECT_EQ(SessionEnds, 0);
  EXPECT_NE(Window->Handle(), nullptr);
}

TEST(DialogPlacement, CentredOverTheOwnerAndInsideTheWorkArea) {
  const RECT work{0, 0, 1000, 700};
  struct TCase {
    RECT Owner;
    int Width, Height;
    RECT Expected;
  };
  const TCase cases[] = {
      {{100, 100, 500, 400}, 200, 100, {200, 200, 400, 300}},  // centred
      {{-300, 0, 100, 300}, 200, 100, {0, 100, 200, 200}},     // pulled in at the left
      {{800, 600, 1200, 900}, 200, 100, {800, 600, 1000, 700}},  // and at the right and bottom
      {{0, 0, 1000, 700}, 1200, 800, {0, 0, 1200, 800}},       // larger: its corner stays on the screen
  };
  for (const TCase& c : cases) {
    const RECT r = CentredInside(c.Owner, c.Width, c.Height, work);
    EXPECT_EQ(r.left, c.Expected.left);
    EXPECT_EQ(r.top, c.Expected.top);
    EXPECT_EQ(r.right, c.Expected.right);
    EXPECT_EQ(r.bottom, c.Expected.bottom);
  }
}

TEST(SettingsText, SixteenColoursAndCaptionsOfOthers) {
  ASSERT_EQ(std::size(CON_BasicColours), 16u);
  EXPECT_STREQ(CON_BasicColours[1].Caption, L"Maroon");
  EXPECT_EQ(CON_BasicColours[1].Value, 0x000080u);  // red 128 in the low byte
  EXPECT_EQ(CON_BasicColours[8].Value, 0xC0C0C0u);
  EXPECT_EQ(ColourCaption(0x3020F0), "#F02030");
}

TEST(SettingsText, NodeNameLosesControlCharacters) {
  EXPECT_EQ(WithoutControlCharacters(L"Stage\tleft\r\n"), L"Stageleft");
  EXPECT_EQ(WithoutControlCharacters(L"J\u00fcrgen\x7f"), L"J\u00fcrgen");
}

}  // namespace
}  // namespace lumaren
