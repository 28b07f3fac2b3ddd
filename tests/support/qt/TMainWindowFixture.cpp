/*
 * Builds the main window over the fixture's fake modules and clock, then shows it, creating it
 * first when a test has not.
 */
#include "support/qt/TMainWindowFixture.h"

#include <QCoreApplication>

namespace lumaren::test {

TMainWindowFixture::TMainWindowFixture() = default;

TMainWindowFixture::~TMainWindowFixture() { window.reset(); }

void TMainWindowFixture::CreateWindow() {
  window = std::make_unique<TfmMain>(clock.Factory(), &modules.MainFormSlot);
}

void TMainWindowFixture::ShowAndSettle() {
  if (!window) CreateWindow();
  window->show();
  QCoreApplication::processEvents();
  // Moving the hand-driven clock is what fires the window's pending timers.
  clock.Advance(100);
}

}  // namespace lumaren::test
