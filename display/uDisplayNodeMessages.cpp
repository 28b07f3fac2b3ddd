// The four messages a controller sends, applied to the display node.

#include <stdexcept>

#include "config/uPreferences.h"
#include "display/uDisplayNode.h"
#include "services/uLogs.h"

namespace lumaren {

namespace {

TPreferences& Preferences() {
  if (!Prefs) throw std::logic_error("a message arrived while the preferences do not exist");
  return *Prefs;
}

}  // namespace

void TDisplayNode::Acknowledge(const std::string& sender) {
  FDisplayLineList->Clear();  // steady, colours and font unset: the preferences apply
  auto line = std::make_unique<TDisplayLine>();
  line->TextCentre = "Connected";
  FDisplayLineList->Add(std::move(line));
  UpdateDisplay();
  // Not disabled first: an expiry already running at this interval keeps
  // its period. The flash timer is left alone; its ticks on steady content
  // change nothing until the expiry stops it.
  tmrExpiry->SetInterval(CON_AcknowledgeMilliSecs);
  tmrExpiry->SetEnabled(true);
  LogNewSession("Acknowledge message received from " + sender);
}

void TDisplayNode::Shutdown(const std::string& sender) {
  LogNewSession("Shutdown message received from " + sender);
  tmrClose->SetEnabled(true);
}

void TDisplayNode::ParamsSet(const TParamsSet& params, const std::string& sender) {
  TPreferences& prefs = Preferences();
  bool redraw = false;

  if (params.Node) {
    if (params.Node->Name) {
      prefs.SetNodeName(*params.Node->Name);
      FLocalNode->NodeName = prefs.NodeName();
      FLocalNode->Refresh = true;
    }
    if (params.Node->Group) {
      prefs.SetGroup(*params.Node->Group);
      FLocalNode->Group = prefs.Group();
      FLocalNode->Refresh = true;
    }
  }

  if (params.Font) {
    if (params.Font->Name) prefs.FontName = *params.Font->Name;
    if (params.Font->FontColour) prefs.FontColour = *params.Font->FontColour;
    if (params.Font->BackgroundColour) prefs.BgColour = *params.Font->BackgroundColour;
    redraw = true;
  }

  if (params.Window) {
    const TParamsSet::TWindowParams& window = *params.Window;
    TQelFormState& pos = prefs.MainFormPos;
    // From the state the window is in, not the one stored at the start: a
    // window the user restored must not be maximised again by a placement.
    pos.TakeMaximised();
    if (window.State) {
      FView.SetWindowState(*window.State);
      // The stored flag follows, or the StateLoad below would maximise again
      // what the controller just restored. Minimised says nothing of it.
      if (*window.State == TWindowState::wsMaximized) pos.Maximised = true;
      if (*window.State == TWindowState::wsNormal) pos.Maximised = false;
    }
    if (window.Top) pos.Top = *window.Top;
    if (window.Left) pos.Left = *window.Left;
    if (window.Height) pos.Height = *window.Height;
    if (window.Width) pos.Width = *window.Width;
    // The whole stored placement, so a lone "State" or "Width" also moves
    // the window back to where the placement says.
    pos.StateLoad();
    redraw = true;
  }

  LogNewSession("Params Set message received from " + sender);
  if (FView.SettingsVisible()) FView.ShowSettings();
  if (redraw) UpdateDisplay();
}

void TDisplayNode::DisplayData(TXMLNode display, const std::string& sender) {
  if (display) {
    FDisplayLineList->ExpiryMilliSecs = 0;
    tmrExpiry->SetEnabled(false);
    FDisplayLineList->XMLRead(display);
    UpdateDisplay();
    // The period starts now. A negative expiry is refused here, after the
    // content is already shown; it then never expires.
    tmrExpiry->SetInterval(FDisplayLineList->ExpiryMilliSecs);
    if (FDisplayLineList->ExpiryMilliSecs != 0) tmrExpiry->SetEnabled(true);
    // A flash timer that already runs keeps its rhythm and phase.
    const TDisplayStyle style = FDisplayLineList->DisplayStyle;
    tmrFlash->SetEnabled(style == TDisplayStyle::dsBlink || style == TDisplayStyle::dsAlternate);
  }
  LogNewSession("Display data message received from " + sender);
}

}  // namespace lumaren
