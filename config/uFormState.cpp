/*
 * Keeps a window's position, size, open flag and maximised flag between runs. XMLRead and XMLWrite
 * move these values to and from a child node named after the window's component name; StateLoad
 * applies them to the window and StateSave takes them back from it. FormStateProps selects which
 * values each step touches. The window is reached through the owner's window pointer, so the state
 * can exist before the window does; Form() throws if the window is absent.
 */
#include "config/uFormState.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "services/uLogs.h"

namespace lumaren {

namespace {

constexpr const char* ATT_TOP = "Top";
constexpr const char* ATT_LEFT = "Left";
constexpr const char* ATT_HEIGHT = "Height";
constexpr const char* ATT_WIDTH = "Width";
constexpr const char* ATT_OPEN = "Open";
constexpr const char* ATT_MAXIMISED = "Maximised";

// Keeps value within low..high (low wins over high) and reports a change.
std::int32_t Limited(const char* field, std::int32_t value, std::int64_t low, std::int64_t high) {
  // Widened to 64 bits so bounds such as desktop.Top - height cannot overflow. Because max is
  // taken last, low 300 with high 200 gives 300.
  const std::int64_t limited = std::max(low, std::min<std::int64_t>(value, high));
  if (limited == value) return value;
  LogNewError(std::string("Window ") + field + " " + std::to_string(value) + " is beyond what the screens show; " +
              std::to_string(limited) + " used");
  return static_cast<std::int32_t>(limited);
}

}  // namespace

TQelFormState::TQelFormState(platform::TFormWindow* const* formPtr) : FFormPtr(formPtr) {}

void TQelFormState::Assign(const TQelFormState& source) { *this = source; }

platform::TFormWindow& TQelFormState::Form() const {
  if (!FFormPtr || !*FFormPtr) throw std::logic_error("TQelFormState used while its window does not exist");
  return **FFormPtr;
}

void TQelFormState::TakeMaximised() {
  // Unlike the other steps, this asks HasWindow before calling Form(), whose missing-window case
  // throws.
  if (FormStateProps.Contains(TFormStateProp::fppMaximised) && HasWindow()) Maximised = Form().Maximised();
}

void TQelFormState::LimitToScreens() {
  const platform::TFormWindow& form = Form();
  const platform::TScreenRect desktop = form.VirtualDesktop();
  // An empty desktop gives no bounds, so the stored values are kept unchanged.
  if (desktop.Width <= 0 || desktop.Height <= 0) return;
  const bool size = FormStateProps.Contains(TFormStateProp::fppSize);
  if (size) {
    // The minimum is at least 1, and the upper bound never drops below it. Example: desktop height
    // 1080, no minimum, stored 3000 gives 1080.
    const std::int64_t minHeight = std::max<std::int32_t>(form.MinimumHeight(), 1);
    const std::int64_t minWidth = std::max<std::int32_t>(form.MinimumWidth(), 1);
    Height = Limited(ATT_HEIGHT, Height, minHeight, std::max<std::int64_t>(desktop.Height, minHeight));
    Width = Limited(ATT_WIDTH, Width, minWidth, std::max<std::int64_t>(desktop.Width, minWidth));
  }
  if (!FormStateProps.Contains(TFormStateProp::fppPosition)) return;
  const std::int64_t height = std::max<std::int32_t>(size ? Height : form.Height(), 1);
  const std::int64_t width = std::max<std::int32_t>(size ? Width : form.Width(), 1);
  const std::int64_t deskBottom = std::int64_t{desktop.Top} + desktop.Height;
  const std::int64_t deskRight = std::int64_t{desktop.Left} + desktop.Width;
  // A rectangle wholly off the desktop is left alone here; StateLoad's monitor check then moves it
  // to 0,0.
  const bool onDesktop =
      Top < deskBottom && Top + height > desktop.Top && Left < deskRight && Left + width > desktop.Left;
  if (!onDesktop) return;
  // At least this much of the window, or all of it if smaller, stays on the desktop. Example:
  // desktop left 0, width 1920, window 800 wide: Left stays between g-800 and 1920-g, where g is
  // the smaller of CON_GrabbablePart and 800.
  const std::int64_t grabHeight = std::min<std::int64_t>(CON_GrabbablePart, height);
  const std::int64_t grabWidth = std::min<std::int64_t>(CON_GrabbablePart, width);
  Top = Limited(ATT_TOP, Top, desktop.Top - height + grabHeight, deskBottom - grabHeight);
  Left = Limited(ATT_LEFT, Left, desktop.Left - width + grabWidth, deskRight - grabWidth);
}

void TQelFormState::StateLoad() {
  LimitToScreens();
  platform::TFormWindow& form = Form();
  if (FormStateProps.Contains(TFormStateProp::fppPosition)) {
    form.SetTop(Top);
    form.SetLeft(Left);
  }
  if (FormStateProps.Contains(TFormStateProp::fppSize)) {
    form.SetHeight(Height);
    form.SetWidth(Width);
  }
  // Placement first, then maximise: the stored rectangle becomes the restored
  // placement and picks the monitor. A false flag never restores the window.
  if (FormStateProps.Contains(TFormStateProp::fppMaximised) && Maximised) form.Maximise();
  // A monitor removed since the last run must not leave the window unreachable.
  if (!form.IntersectsAnyMonitor()) {
    LogNewError("Window at Top " + std::to_string(form.Top()) + ", Left " + std::to_string(form.Left()) +
                " is on no screen; Top 0, Left 0 used");
    form.SetTop(0);
    form.SetLeft(0);
  }
}

void TQelFormState::StateSave() {
  const platform::TFormWindow& form = Form();
  if (FormStateProps.Contains(TFormStateProp::fppPosition)) {
    Top = form.Top();
    Left = form.Left();
  }
  if (FormStateProps.Contains(TFormStateProp::fppMaximised)) Maximised = form.Maximised();
  // A maximised window's extent is the screen's, so the last restored size is kept instead.
  if (!Maximised && FormStateProps.Contains(TFormStateProp::fppSize)) {
    Height = form.Height();
    Width = form.Width();
  }
  // The values taken are limited, so what is written out already fits the screens.
  LimitToScreens();
}

void TQelFormState::XMLRead(TXMLNode parent) {
  const TXMLNode node = parent.child(Form().ComponentName().c_str());
  // No child for this window means nothing was stored, and every field keeps its current value.
  if (!node) return;
  if (FormStateProps.Contains(TFormStateProp::fppPosition)) {
    Top = GetXMLAtt(node, ATT_TOP, DefaultTop);
    Left = GetXMLAtt(node, ATT_LEFT, DefaultLeft);
  }
  if (FormStateProps.Contains(TFormStateProp::fppSize)) {
    Height = GetXMLAtt(node, ATT_HEIGHT, DefaultHeight);
    Width = GetXMLAtt(node, ATT_WIDTH, DefaultWidth);
  }
  if (FormStateProps.Contains(TFormStateProp::fppOpen)) Open = GetXMLAtt(node, ATT_OPEN, false);
  if (FormStateProps.Contains(TFormStateProp::fppMaximised)) Maximised = GetXMLAtt(node, ATT_MAXIMISED, false);
}

void TQelFormState::XMLWrite(TXMLNode parent) const {
  TXMLNode node = parent.append_child(Form().ComponentName().c_str());
  if (FormStateProps.Contains(TFormStateProp::fppPosition)) {
    AddXMLAtt(node, ATT_TOP, Top);
    AddXMLAtt(node, ATT_LEFT, Left);
  }
  if (FormStateProps.Contains(TFormStateProp::fppSize)) {
    AddXMLAtt(node, ATT_HEIGHT, Height);
    AddXMLAtt(node, ATT_WIDTH, Width);
  }
  if (FormStateProps.Contains(TFormStateProp::fppOpen)) AddXMLAtt(node, ATT_OPEN, Open);
  if (FormStateProps.Contains(TFormStateProp::fppMaximised)) AddXMLAtt(node, ATT_MAXIMISED, Maximised);
}

}  // namespace lumaren
