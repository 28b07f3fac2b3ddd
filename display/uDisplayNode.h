#pragma once
// The display node: what it shows, the node it announces, the timers that
// drive it, the messages it obeys, and its start and close. It knows no
// toolkit; its window implements TDisplayView and draws what the node holds.
//
// Where each member of the main window of the original design lives now:
//
//   member                        home
//   FDisplayLineList              TDisplayNode::DisplayLineList
//   FLocalNode                    TDisplayNode::LocalNode
//   FFlashState                   TDisplayNode::FlashState
//   FAppDataPath                  TDisplayNode::AppDataPath
//   tmrFlash, tmrFlashTimer       TDisplayNode (tmrFlash)
//   tmrExpiry, tmrExpiryTimer     TDisplayNode (tmrExpiry)
//   tmrClose, tmrCloseTimer       TDisplayNode (tmrClose), closing through the view
//   tmrHeartbeat, ...Timer        TDisplayNode (tmrHeartbeat)
//   UDPRead                       TDisplayNode::UDPRead, through TMessageDispatcher
//   PreferencesChanged            TDisplayNode::PreferencesChanged
//   DefaultScreen                 TDisplayNode::DefaultScreen
//   FormCreate                    TDisplayNode's constructor; the window's own
//                                 steps in TfmMain's constructor
//   FormShow                      TDisplayNode::FormShow, called by the window
//   FormCloseQuery                TDisplayNode::FormCloseQuery, called by the window
//   FormDestroy                   the owners' destructors
//   UpdateDisplay                 TfmMain::UpdateDisplay (TDisplayView::ContentChanged)
//   DrawTextAligned, the fit,
//   the rows                      PaintDisplay and DrawTextAligned (uDisplayPaint), drawn
//                                 through the window's text canvas
//   tmrResize, FormResize         TfmMain
//   PopupMenu, mn...Click         TfmMain (mnSettingsClick ends in SettingsClosed)
//   FormDblClick, FormMouseMove,
//   WMNCHitTest                   TfmMain and its mover
//   JvAppInstances                the program's main block (single instance)
//   ComputerInfo                  the platform's paths, passed in as configHome

#include <memory>
#include <string>

#include "display/uDisplayLine.h"
#include "display/uDisplayLook.h"
#include "display/uDisplayView.h"
#include "display/uLastMessageFile.h"
#include "platform/ThreadTimer.h"
#include "platform/UDPServer.h"
#include "protocol/uDeviceNode.h"
#include "protocol/uNodeCommands.h"

namespace lumaren {

class TMessageDispatcher;

// Blink shows and hides the text, and alternate swaps the colours, at this rhythm.
inline constexpr int CON_FlashInterval = 500;
// A Shutdown message closes the window this much later, after its handler
// has returned and logged.
inline constexpr int CON_CloseDelay = 100;
// How long "Connected" stays after an Acknowledge.
inline constexpr int CON_AcknowledgeMilliSecs = 1000;
// A change of the preferences reaches their file within this time; the
// changes of one period are saved together.
inline constexpr int CON_PreferencesSaveInterval = 1000;

class TDisplayNode {
 public:
  // The node's part of the window's creation: its folders under configHome
  // and stateHome (made if missing), the preferences file in the first, the
  // display line list, the local node, and the read handler on UDPServer.
  // view must outlive the node. lastMessage receives each parsed datagram;
  // by default the file "UDPRead.xml" in the state folder.
  TDisplayNode(TDisplayView& view, const std::string& configHome, const std::string& stateHome,
               const platform::TThreadTimerFactory& timerFactory,
               std::unique_ptr<TLastMessageStore> lastMessage = nullptr);
  ~TDisplayNode();
  TDisplayNode(const TDisplayNode&) = delete;
  TDisplayNode& operator=(const TDisplayNode&) = delete;

  // Closes the window shortly after a Shutdown message.
  const std::unique_ptr<platform::TThreadTimer> tmrClose;
  // Announces the node; its interval comes from the preferences.
  const std::unique_ptr<platform::TThreadTimer> tmrHeartbeat;
  // Clears the content; its interval is set per content.
  const std::unique_ptr<platform::TThreadTimer> tmrExpiry;
  // Toggles the flash phase every 500 ms while the content blinks or alternates.
  const std::unique_ptr<platform::TThreadTimer> tmrFlash;
  // Saves the preferences when they changed (a ParamsSet, the settings
  // dialog, a port the system chose), so a node switched off at the wall
  // keeps them; runs from the first showing to the close.
  const std::unique_ptr<platform::TThreadTimer> tmrSave;

  TDisplayLineList& DisplayLineList() { return *FDisplayLineList; }
  const TDisplayLineList& DisplayLineList() const { return *FDisplayLineList; }
  TLocalDeviceNode& LocalNode() { return *FLocalNode; }
  const TLocalDeviceNode& LocalNode() const { return *FLocalNode; }
  // True in the phase in which blink hides the text and alternate swaps the
  // colours.
  bool FlashState() const { return FFlashState; }
  // The colours and face the content is drawn in now: the content's where it
  // sets them, the preferences' otherwise, with the flash phase applied.
  TDisplayLook CurrentLook() const;
  // The program's folder under the user's configuration folder, ending in "/".
  const std::string& AppDataPath() const { return FAppDataPath; }
  // The program's folder under the user's state folder, ending in "/".
  const std::string& StatePath() const { return FStatePath; }

  // The first showing of the window: preferences loaded, the stored
  // placement restored (when the window is in the preferences' slot), the
  // network set up, the default screen, keep-awake on, the saving of
  // changes started.
  void FormShow();
  // The window is closing: heartbeat and server stopped, placement and
  // preferences saved, keep-awake off. The close always goes on.
  void FormCloseQuery();
  bool Closing() const { return FClosing; }

  // Replaces the content by the start-up text; it is drawn once the
  // window's size has settled.
  void DefaultScreen();
  // Applies the network preferences: binds the UDP server (falling back to
  // a free port that then replaces the preference), sets the heartbeat and
  // announces. Raises what a failed fall-back raises.
  void PreferencesChanged();
  // PreferencesChanged for start-up and the settings dialog, which go on
  // when the network cannot be set up: the failure is logged and the node
  // stays silent until the preferences are applied again.
  void ApplyNetworkPreferences();
  // The settings dialog has closed, whatever its result: its changes are
  // in the preferences already; the network takes them, unless the window
  // is closing meanwhile (a signal, the session's end).
  void SettingsClosed();

  // Every datagram on UDPServer arrives here. Never raises.
  void UDPRead(const platform::TUDPDatagram& datagram);

  // The messages, as the dispatcher applies them; sender is the sender's
  // device description, ending the session entry each one writes.
  void Acknowledge(const std::string& sender);
  void Shutdown(const std::string& sender);
  void ParamsSet(const TParamsSet& params, const std::string& sender);
  // display: the message's "Display" element, or an empty node when it has none.
  void DisplayData(TXMLNode display, const std::string& sender);

 private:
  void tmrFlashTimer();
  void tmrExpiryTimer();
  void tmrCloseTimer();
  void tmrHeartbeatTimer();
  void tmrSaveTimer();
  void UpdateDisplay() { FView.ContentChanged(TRedraw::rdNow); }

  TDisplayView& FView;
  std::string FAppDataPath;
  std::string FStatePath;
  std::unique_ptr<TDisplayLineList> FDisplayLineList;
  std::unique_ptr<TLocalDeviceNode> FLocalNode;
  bool FFlashState = false;
  // Set once the window has been asked to close.
  bool FClosing = false;
  std::unique_ptr<TMessageDispatcher> FDispatcher;
};

}  // namespace lumaren
