/*
 * Records each paint the window receives, through an event filter: the repainted region, and the
 * centre text of the first display line, or an empty string when the list has no lines.
 */
#include "support/qt/TPaintRecorder.h"

#include <QEvent>
#include <QPaintEvent>

#include "display/main.h"

namespace lumaren::test {

TPaintRecorder::TPaintRecorder(TfmMain& window) : FWindow(window) { window.installEventFilter(this); }

bool TPaintRecorder::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &FWindow && event->type() == QEvent::Paint) {
    Regions.push_back(static_cast<QPaintEvent*>(event)->region());
    const TDisplayLineList& list = FWindow.Node().DisplayLineList();
    Shown.push_back(list.Count() > 0 ? list.Items(0).TextCentre : std::string());
  }
  // Returning false lets the paint go on to the window, so recording changes nothing that is
  // drawn.
  return false;
}

}  // namespace lumaren::test
