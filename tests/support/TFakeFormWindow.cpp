/*
 * Simulates a window's placement: setters write the restored rectangle, Maximise picks a
 * monitor-sized rectangle, and the getters report whichever of the two is current, while Calls
 * logs each request in order.
 */
#include "support/TFakeFormWindow.h"

#include <algorithm>

namespace lumaren::test {

// As the interface asks, a change to a maximised window changes the
// placement it is restored to.
void TFakeFormWindow::SetTop(std::int32_t value) {
  FRestored.Top = value;
  Calls.push_back("SetTop " + std::to_string(value));
}

void TFakeFormWindow::SetLeft(std::int32_t value) {
  FRestored.Left = value;
  Calls.push_back("SetLeft " + std::to_string(value));
}

void TFakeFormWindow::SetHeight(std::int32_t value) {
  // The request is logged as given but stored clamped: with MinHeight 200, SetHeight 100 logs
  // "SetHeight 100" and Restored().Height becomes 200.
  FRestored.Height = std::max(value, MinHeight);
  Calls.push_back("SetHeight " + std::to_string(value));
}

void TFakeFormWindow::SetWidth(std::int32_t value) {
  FRestored.Width = std::max(value, MinWidth);
  Calls.push_back("SetWidth " + std::to_string(value));
}

void TFakeFormWindow::Maximise() {
  Calls.push_back("Maximise");
  // A second Maximise is still logged but keeps the first chosen rectangle.
  if (FMaximised) return;
  // The monitor the restored placement lies on, else the first one.
  TFakeRect target = Monitors.empty() ? TFakeRect{} : Monitors.front();
  // With no monitor overlapping the restored rectangle, the first monitor stays the target; with
  // no monitors at all the maximised rectangle is all zeros.
  for (const auto& m : Monitors) {
    if (RectsIntersect(m, FRestored)) {
      target = m;
      break;
    }
  }
  FMaximisedRect = target;
  FMaximised = true;
}

bool TFakeFormWindow::IntersectsAnyMonitor() const {
  // A maximised window is judged by its monitor's rectangle, not its restored placement.
  return std::any_of(Monitors.begin(), Monitors.end(),
                     [this](const TFakeRect& m) { return RectsIntersect(m, Current()); });
}

platform::TScreenRect TFakeFormWindow::VirtualDesktop() const {
  if (Monitors.empty()) return {};
  std::int64_t left = Monitors.front().Left, top = Monitors.front().Top;
  std::int64_t right = left + Monitors.front().Width, bottom = top + Monitors.front().Height;
  // Bounding box in 64 bits: monitors {0,0,1920,1080} and {-1280,0,1280,1024} give left -1280, top
  // 0, width 3200, height 1080.
  for (const auto& m : Monitors) {
    left = std::min<std::int64_t>(left, m.Left);
    top = std::min<std::int64_t>(top, m.Top);
    right = std::max<std::int64_t>(right, std::int64_t{m.Left} + m.Width);
    bottom = std::max<std::int64_t>(bottom, std::int64_t{m.Top} + m.Height);
  }
  return {static_cast<std::int32_t>(left), static_cast<std::int32_t>(top), static_cast<std::int32_t>(right - left),
          static_cast<std::int32_t>(bottom - top)};
}

bool RectsIntersect(const TFakeRect& a, const TFakeRect& b) {
  if (a.Width <= 0 || a.Height <= 0 || b.Width <= 0 || b.Height <= 0) return false;
  const std::int64_t aRight = std::int64_t{a.Left} + a.Width;
  const std::int64_t aBottom = std::int64_t{a.Top} + a.Height;
  const std::int64_t bRight = std::int64_t{b.Left} + b.Width;
  const std::int64_t bBottom = std::int64_t{b.Top} + b.Height;
  // Edges that only touch do not count: {0,0,10,10} and {10,0,5,5} fail at 10 < 10.
  return a.Left < bRight && b.Left < aRight && a.Top < bBottom && b.Top < aBottom;
}

}  // namespace lumaren::test
