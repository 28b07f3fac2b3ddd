// The main window's life on fakes: its menu, the double click, a parameter
// message reaching the open settings dialog, and datagrams reaching the
// window through the node, up to a Shutdown that closes it and saves the
// preferences. The node's own start and close are tested without a window
// (tests/unit/DisplayNodeTest.cpp).

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QTimer>
#include <QLineEdit>
#include <QSpinBox>
#include <QCoreApplication>
#include <QMenu>
#include <QMouseEvent>

#include <filesystem>
#include <fstream>
#include <string>

#include "config/Settings.h"
#include "config/uPreferences.h"
#include "protocol/uMessage.h"
#include "protocol/uXMLHelpers.h"
#include "support/TLogCapture.h"
#include "support/qt/TMainWindowFixture.h"

namespace lumaren {
namespace {

using MainWindowLifeTest = test::TMainWindowFixture;

TEST_F(MainWindowLifeTest, ThePopupMenuHasItsFourItemsInOrder) {
  CreateWindow();
  const auto menus = window->findChildren<QMenu*>();
  ASSERT_EQ(menus.size(), 1);
  QStringList captions;
  for (const QAction* action : menus[0]->actions()) captions << action->text();
  EXPECT_EQ(captions, (QStringList{"Exit Program", "Minimise Window", "Settings ...", "About ..."}));
}

// The Menu key and Shift+F10 open the popup menu, once per press; the
// keyboard's context menu request that X11 sends beside the Menu key opens
// nothing more.
TEST_F(MainWindowLifeTest, TheMenuKeyAndShiftF10OpenThePopupMenu) {
  ShowAndSettle();
  struct Case {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int expectedMenus;
    const char* why;
  };
  const Case cases[] = {
      {Qt::Key_Menu, Qt::NoModifier, 1, "Menu key"},
      {Qt::Key_F10, Qt::ShiftModifier, 1, "Shift+F10"},
      {Qt::Key_F10, Qt::NoModifier, 0, "F10 alone"},
      {Qt::Key_F10, Qt::ControlModifier | Qt::ShiftModifier, 0, "Ctrl+Shift+F10"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    int opened = 0;
    // The menu runs its own loop: look at it from inside and close it.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&opened] {
      if (QWidget* popup = QApplication::activePopupWidget()) {
        if (qobject_cast<QMenu*>(popup)) ++opened;
        popup->close();
      }
    });
    closer.start(0);
    QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers);
    QCoreApplication::sendEvent(window.get(), &press);
    QContextMenuEvent request(QContextMenuEvent::Keyboard, QPoint(10, 10), window->mapToGlobal(QPoint(10, 10)));
    QCoreApplication::sendEvent(window.get(), &request);
    QCoreApplication::processEvents();
    closer.stop();
    EXPECT_EQ(opened, c.expectedMenus);
  }
}

// The kiosk options reach the window at its first showing and whenever they
// are applied again (after the settings dialog).
TEST_F(MainWindowLifeTest, TheWindowOptionsAreTakenUpAndDropped) {
  ShowAndSettle();
  EXPECT_FALSE(window->isFullScreen());
  EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_EQ(window->cursor().shape(), Qt::ArrowCursor);
  Prefs->FullScreen = true;
  Prefs->StayOnTop = true;
  Prefs->HidePointer = true;
  window->ApplyWindowOptions();
  EXPECT_TRUE(window->isFullScreen());
  EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->cursor().shape(), Qt::BlankCursor);
  // A pointer over the edges stays hidden too.
  QMouseEvent hover(QEvent::MouseMove, QPointF(1, 50), window->mapToGlobal(QPointF(1, 50)), Qt::NoButton,
                    Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(window.get(), &hover);
  EXPECT_EQ(window->cursor().shape(), Qt::BlankCursor);
  // A double click does not take a kiosk out of full screen.
  QMouseEvent doubleClick(QEvent::MouseButtonDblClick, QPointF(50, 50), window->mapToGlobal(QPointF(50, 50)),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(window.get(), &doubleClick);
  EXPECT_TRUE(window->isFullScreen());

  Prefs->FullScreen = false;
  Prefs->StayOnTop = false;
  Prefs->HidePointer = false;
  window->ApplyWindowOptions();
  EXPECT_FALSE(window->isFullScreen());
  EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_NE(window->cursor().shape(), Qt::BlankCursor);
}

TEST_F(MainWindowLifeTest, DoubleClickMaximisesAndRestores) {
  ShowAndSettle();
  const auto doubleClick = [this] {
    QMouseEvent event(QEvent::MouseButtonDblClick, QPointF(50, 50), window->mapToGlobal(QPointF(50, 50)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window.get(), &event);
  };
  doubleClick();
  EXPECT_TRUE(window->isMaximized());
  doubleClick();
  EXPECT_FALSE(window->isMaximized());
}

TEST_F(MainWindowLifeTest, AParameterMessageRefreshesTheOpenSettingsDialog) {
  ShowAndSettle();
  SettingsFormCreate(window.get(), [this] { window->UpdateDisplay(); });
  fmSettings->show();
  QCoreApplication::processEvents();
  ASSERT_EQ(fmSettings->edNodeName->text(), "Lumaren");

  udp->Receive(R"(<VELOMARK><Message Type="4"/><Node Name="Bar" Group="12"/></VELOMARK>)");
  EXPECT_EQ(fmSettings->edNodeName->text(), "Bar");
  EXPECT_EQ(fmSettings->edGroup->value(), 12);
  EXPECT_EQ(window->Node().LocalNode().NodeName, "Bar");
  SettingsFormFree();
}

TEST_F(MainWindowLifeTest, DatagramsReachTheDisplay) {
  ShowAndSettle();
  udp->Receive(R"(<VELOMARK><Message Type="6"/><Display Expiry="500"><Line Centre="Gate 4"/></Display></VELOMARK>)");
  ASSERT_EQ(window->Node().DisplayLineList().Count(), 1);
  EXPECT_EQ(window->Node().DisplayLineList().Items(0).TextCentre, "Gate 4");
  clock.Advance(500);
  EXPECT_EQ(window->Node().DisplayLineList().Count(), 0) << "the content expired";

  udp->Receive(R"(<VELOMARK><Message Type="3"/></VELOMARK>)");
  EXPECT_TRUE(window->isVisible());
  clock.Advance(100);
  EXPECT_FALSE(window->isVisible()) << "Shutdown closes the window 100 ms later";
  EXPECT_FALSE(window->Node().tmrClose->Enabled());
  EXPECT_TRUE(std::filesystem::exists(PreferencesPath())) << "closing saved the preferences";
}

}  // namespace
}  // namespace lumaren
