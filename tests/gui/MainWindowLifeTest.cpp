// The main window's life on fakes: its menu, the double click, a parameter
// message reaching the open settings dialog, and datagrams reaching the
// window through the node, up to a Shutdown that closes it and saves the
// preferences. The node's own start and close are tested without a window
// (tests/unit/DisplayNodeTest.cpp).

#include <gtest/gtest.h>

#include <QAction>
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
