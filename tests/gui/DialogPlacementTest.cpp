// Where the settings dialog and the about box open: centred over the main
// window at every showing, inside the monitor's work area, with exactly
// their own titles and no maximise button.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <functional>

#include "config/Settings.h"
#include "config/about.h"
#include "platform/qt/DialogPlacement.h"
#include "support/TNodeModules.h"

namespace lumaren {
namespace {

// The cases trace the rule: owner {200,150,400,300} has centre 400,300, so a 236 x 294 client
// starts at 400-118, 300-147 = 282,153. The 1,20,1,1 title bar makes the frame 237 x 315, and the
// half pixels round down: 281.5 and 142.5 give 281,142. The frame is then pulled into the work
// area: the third case would start at y -7.5 and takes 0, the fourth takes the panel's top 30, and
// the last, taller than 800, keeps its top-left corner.
TEST(PlacedDialogFrame, CentresOverTheOwnerAndStaysInsideTheWorkArea) {
  struct Case {
    QRect owner;
    QSize client;
    QMargins frame;
    QRect workArea;
    QRect expected;
    const char* why;
  };
  const QRect screen(0, 0, 1280, 800);
  const QRect belowPanel(0, 30, 1280, 770);
  const QMargins titleBar(1, 20, 1, 1);
  const Case cases[] = {
      {{200, 150, 400, 300}, {236, 294}, {}, screen, {282, 153, 236, 294}, "centred, no frame"},
      {{200, 150, 400, 300}, {235, 294}, titleBar, screen, {281, 142, 237, 315}, "centred with its frame"},
      {{0, 0, 400, 300}, {235, 294}, titleBar, screen, {81, 0, 237, 315}, "the title bar stays on the screen"},
      {{0, 0, 200, 200}, {235, 294}, titleBar, belowPanel, {0, 30, 237, 315}, "below the top panel, not under it"},
      {{1100, 700, 400, 300}, {240, 116}, titleBar, screen, {1038, 663, 242, 137}, "pulled back from the corner"},
      {{1280, 0, 640, 480}, {240, 116}, {}, {1280, 0, 1024, 768}, {1480, 182, 240, 116}, "on the second monitor"},
      {{0, 0, 300, 200}, {400, 900}, titleBar, screen, {0, 0, 402, 921}, "taller than the screen: top-left shows"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(platform::PlacedDialogFrame(c.owner, c.client, c.frame, c.workArea), c.expected);
  }
}

// Each test shows the main window, then creates both dialogs owned by it, and frees them again in
// TearDown; the about form's callback ignores its string.
class DialogPlacementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FMainWindow.setMinimumSize(200, 200);
    FMainWindow.show();
    AboutFormCreate(&FMainWindow, [](const std::string&) {});
    SettingsFormCreate(&FMainWindow, {});
  }
  void TearDown() override {
    SettingsFormFree();
    AboutFormFree();
  }

  // Shows the dialog as the menu does (modally, but without a nested loop)
  // and hides it again, giving its frame rectangle while it was shown.
  static QRect FrameWhileShown(QWidget& dialog) {
    dialog.show();
    const QRect frame = dialog.frameGeometry();
    dialog.hide();
    return frame;
  }

  test::TNodeModules FModules;
  QWidget FMainWindow{nullptr, Qt::FramelessWindowHint};
};

TEST_F(DialogPlacementTest, BothDialogsOpenCentredOverTheMainWindowAtEveryShowing) {
  const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
  struct Dialog {
    QWidget* widget;
    const char* name;
  };
  for (const Dialog dialog : {Dialog{fmSettings, "settings"}, Dialog{fmAbout, "about"}}) {
    SCOPED_TRACE(dialog.name);
    // Three positions of the main window, shown one after another, check that the dialog is placed
    // anew at each showing rather than only at the first.
    for (const QPoint at : {QPoint(200, 150), QPoint(20, 40), QPoint(300, 100)}) {
      FMainWindow.setGeometry(QRect(at, QSize(400, 300)));
      const QRect frame = FrameWhileShown(*dialog.widget);
      const QPoint offset = frame.center() - FMainWindow.frameGeometry().center();
      // One pixel of Manhattan distance allows for the half pixel lost when an odd difference
      // between the two sizes is rounded.
      EXPECT_LE(offset.manhattanLength(), 1) << "main window at " << at.x() << "," << at.y();
      EXPECT_TRUE(available.contains(frame));
    }
  }
}

TEST_F(DialogPlacementTest, AMainWindowInTheCornerKeepsTheDialogOnTheScreen) {
  const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
  // A 200 x 200 window placed at bottomRight - (199,199) ends exactly at the work area's inclusive
  // bottom-right pixel, the opposite corner to topLeft.
  for (const QPoint corner : {available.topLeft(), available.bottomRight() - QPoint(199, 199)}) {
    FMainWindow.setGeometry(QRect(corner, QSize(200, 200)));
    for (QWidget* dialog : {static_cast<QWidget*>(fmSettings), static_cast<QWidget*>(fmAbout)}) {
      const QRect frame = FrameWhileShown(*dialog);
      EXPECT_TRUE(available.contains(frame)) << dialog->objectName().toStdString() << " at " << frame.x() << ","
                                             << frame.y();
    }
  }
}

TEST_F(DialogPlacementTest, TitlesAreTheirOwnAndNoMaximiseIsOffered) {
  struct Case {
    QWidget* dialog;
    const char* title;
  };
  for (const Case c : {Case{fmSettings, "Lumaren Settings"}, Case{fmAbout, "About"}}) {
    c.dialog->show();
    EXPECT_EQ(c.dialog->windowTitle().toStdString(), c.title);
    const Qt::WindowFlags flags = c.dialog->windowFlags();
    // CustomizeWindowHint lets the button hints checked below take effect, so only the close
    // button is requested.
    EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint)) << c.title;
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint)) << c.title;
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint)) << c.title;
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint)) << c.title;
    // Equal minimum and maximum sizes keep the dialog at one fixed size.
    EXPECT_EQ(c.dialog->minimumSize(), c.dialog->maximumSize()) << c.title;
    c.dialog->hide();
  }
}

}  // namespace
}  // namespace lumaren
