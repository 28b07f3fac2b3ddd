/*
 * Holds the display node's behaviour without any toolkit. The constructor wires four timers to
 * their handlers, builds the data folder path, the line list, the local node and the message
 * dispatcher, and hooks the UDP server's read handler. The window drives the node through
 * FormShow, SettingsClosed and FormCloseQuery. Timers and datagrams change the content and report
 * back through the view's ContentChanged, which redraws at once or after the size settles. Prefs,
 * UDPServer, NetworkAdapterList and SystemCritical may be null; the constructor, start and close
 * test each before use.
 */
#include "display/uDisplayNode.h"

#include <exception>
#include <utility>

#include "config/uPreferences.h"
#include "display/uMessageDispatch.h"
#include "platform/Files.h"
#include "protocol/uNetworkAdapters.h"
#include "services/uFileHelpers.h"
#include "services/uLogs.h"
#include "services/uSystemCritical.h"

namespace lumaren {

namespace {

std::unique_ptr<platform::TThreadTimer> NewTimer(const platform::TThreadTimerFactory& factory, int interval) {
  auto timer = factory();
  timer->SetInterval(interval);
  return timer;
}

}  // namespace

TDisplayNode::TDisplayNode(TDisplayView& view, const std::string& configHome,
                           const platform::TThreadTimerFactory& timerFactory,
                           std::unique_ptr<TLastMessageStore> lastMessage)
    : tmrClose(NewTimer(timerFactory, CON_CloseDelay)),
      tmrHeartbeat(NewTimer(timerFactory, 0)),
      tmrExpiry(NewTimer(timerFactory, 0)),
      tmrFlash(NewTimer(timerFactory, CON_FlashInterval)),
      FView(view) {
  // Heartbeat and expiry are made with interval 0; PreferencesChanged sets the heartbeat's
  // interval before it enables it.
  tmrClose->SetOnTimer([this] { tmrCloseTimer(); });
  tmrHeartbeat->SetOnTimer([this] { tmrHeartbeatTimer(); });
  tmrExpiry->SetOnTimer([this] { tmrExpiryTimer(); });
  tmrFlash->SetOnTimer([this] { tmrFlashTimer(); });

  // With configHome "/cfg" this gives "/cfg/<company>/<product>/"; the trailing slash lets file
  // names be appended directly, as the preferences file name is below.
  FAppDataPath = configHome + "/" + CompanyName() + "/" + ProductName() + "/";
  // A folder that cannot be made shows up later: loading finds no file and
  // saving logs its failure.
  platform::CreateFolders(platform::Utf8Path(FAppDataPath));
  if (Prefs) Prefs->FileName = FAppDataPath + CON_PreferencesFileName;
  FDisplayLineList = std::make_unique<TDisplayLineList>();
  FLocalNode = std::make_unique<TLocalDeviceNode>();
  FLocalNode->SetDeviceType(TDeviceType::dtDisplay);
  FLocalNode->AppName = ProductName();
  FLocalNode->AppVersion = ProductVersion();
  if (NetworkAdapterList) FLocalNode->Copies = std::make_unique<TAnnouncementCopies>(NetworkAdapterList->Source());
  // Without an injected store the node writes its own last-message file.
  if (!lastMessage) lastMessage = std::make_unique<TLastMessageFile>();
  FDispatcher = std::make_unique<TMessageDispatcher>(*this, std::move(lastMessage));
  // The handler captures this, so the destructor clears it again before the node goes away.
  if (UDPServer) UDPServer->SetOnRead([this](const platform::TUDPDatagram& datagram) { UDPRead(datagram); });
}

TDisplayNode::~TDisplayNode() {
  if (UDPServer) UDPServer->SetOnRead({});
}

void TDisplayNode::UDPRead(const platform::TUDPDatagram& datagram) { FDispatcher->UDPRead(datagram); }

TDisplayLook TDisplayNode::CurrentLook() const {
  // Without preferences the built-in defaults take their place, with the same flash handling.
  return Prefs ? ResolveDisplayLook(*FDisplayLineList, Prefs->BgColour, Prefs->FontColour, Prefs->FontName,
                                    FFlashState)
               : ResolveDisplayLook(*FDisplayLineList, CON_BgColourDefault, CON_FontColourDefault,
                                    CON_FontNameDefault, FFlashState);
}

// ---- Start and close ------------------------------------------------------

void TDisplayNode::FormShow() {
  if (Prefs) {
    // Loading comes first: the placement, the network setup and the start-up text all read the
    // loaded values.
    Prefs->Load();
    if (Prefs->MainFormPos.HasWindow()) Prefs->MainFormPos.StateLoad();
  }
  ApplyNetworkPreferences();
  DefaultScreen();
  if (SystemCritical) SystemCritical->SetIsCritical(true);
}

void TDisplayNode::FormCloseQuery() {
  // Set first, so a settings dialog that closes after this point no longer restarts the network.
  FClosing = true;
  tmrHeartbeat->SetEnabled(false);
  if (UDPServer) UDPServer->SetActive(false);
  if (Prefs) {
    if (Prefs->MainFormPos.HasWindow()) Prefs->MainFormPos.StateSave();
    // A failed save is logged by the preferences; closing goes on.
    Prefs->Save();
  }
  if (SystemCritical) SystemCritical->SetIsCritical(false);
}

void TDisplayNode::tmrCloseTimer() {
  // The timer is disabled before the close, so it fires only once.
  tmrClose->SetEnabled(false);
  FView.Close();
}

void TDisplayNode::DefaultScreen() {
  FDisplayLineList->Clear();
  auto line = std::make_unique<TDisplayLine>();
  const std::string nodeName = Prefs ? Prefs->NodeName() : std::string();
  const std::int32_t group = Prefs ? Prefs->Group() : 0;
  // Five lines joined by "\r\n"; without preferences the node name is empty and the group shows 0.
  line->TextCentre = ProductName() + "\r\n" + "Version: " + ProductVersion() + "\r\n" + "Node: " + nodeName +
                     "\r\n" + "Group: " + std::to_string(group) + "\r\n" + "Waiting to connect...";
  FDisplayLineList->Add(std::move(line));
  // Drawn after the window's resize timer fires rather than at once, while the size is still
  // settling at start-up.
  FView.ContentChanged(TRedraw::rdWhenSettled);
}

// ---- The network ----------------------------------------------------------

void TDisplayNode::PreferencesChanged() {
  tmrHeartbeat->SetEnabled(false);
  // Heartbeat and server stop first; below, both restart only as far as the new settings allow.
  UDPServer->SetActive(false);

  // Without an adapter list the announced address stays empty.
  FLocalNode->IPAddress = NetworkAdapterList ? NetworkAdapterList->NameToIPv4(Prefs->NetworkAdapter, true) : "";
  FLocalNode->NodeName = Prefs->NodeName();
  FLocalNode->Group = Prefs->Group();
  FLocalNode->Refresh = true;

  // The default port counts only when the server has no binding yet; later
  // starts reopen the binding on the port it already has.
  try {
    UDPServer->SetDefaultPort(Prefs->LocalPort);
    UDPServer->SetActive(true);
  } catch (const std::exception&) {
    // The preferred port is taken (or invalid): any free port will do, and
    // it replaces the preference below.
    UDPServer->ClearBindings();
    UDPServer->SetDefaultPort(0);
    UDPServer->SetActive(true);
  }
  // If the preferred port 5000 is taken and the system picks 49152, the preference becomes 49152
  // and is saved at close.
  Prefs->LocalPort = UDPServer->CurrentPort();

  tmrHeartbeat->SetInterval(Prefs->HeartbeatInterval);
  // A heartbeat interval of 0 turns announcing off entirely; otherwise one announcement goes out
  // now, without waiting a whole interval.
  if (Prefs->HeartbeatInterval != 0 && UDPServer->Active()) {
    tmrHeartbeat->SetEnabled(true);
    FLocalNode->Announce(Prefs->DiscoveryPort);
  }
}

void TDisplayNode::ApplyNetworkPreferences() {
  if (!UDPServer || !Prefs) return;
  try {
    PreferencesChanged();
  } catch (const std::exception& e) {
    LogNewError(std::string("TfmMain.PreferencesChanged: ") + e.what());
  }
}

void TDisplayNode::SettingsClosed() {
  if (!FClosing) ApplyNetworkPreferences();
}

void TDisplayNode::tmrHeartbeatTimer() {
  FLocalNode->Announce(Prefs->DiscoveryPort);
  // Sums held back by the log's rate limit reach the file within a beat.
  LogFlush();
}

// ---- Flash and expiry -----------------------------------------------------

void TDisplayNode::tmrFlashTimer() {
  // Each toggle redraws, so one blink cycle lasts 1000 ms: 500 ms shown and 500 ms hidden.
  FFlashState = !FFlashState;
  UpdateDisplay();
}

void TDisplayNode::tmrExpiryTimer() {
  // Expiry fires once per content; flashing also stops, so the emptied screen is not toggled.
  tmrExpiry->SetEnabled(false);
  tmrFlash->SetEnabled(false);
  while (FDisplayLineList->Count() > 0) FDisplayLineList->Delete(FDisplayLineList->Count() - 1);
  // Style, font name and font colour stay; only the background returns to
  // the preference.
  FDisplayLineList->BgColour = clNone;
  // Redraws at once, in the preferences' background colour.
  UpdateDisplay();
}

}  // namespace lumaren
