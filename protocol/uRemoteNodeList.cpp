/*
 * Keeps the controller's list of remote nodes, built from the announcements that arrive on the
 * list's own UDP server and aged by an expiry timer. ReadAnnouncement hands each datagram to
 * HandleAnnouncement, which finds the node by address and port through FIndex, adds or updates it,
 * and reports the change through OnRemoteNodeEvent. FItems owns the nodes. FIndex maps each key to
 * its position and must be rebuilt whenever positions shift. FLastHeard remembers each node's last
 * datagram so that a broadcast copy can be told apart from a new announcement. The per-node
 * commands go out through the shared UDPServer, not through the list's own server.
 */
#include "protocol/uRemoteNodeList.h"

#include <algorithm>
#include <stdexcept>

#include "protocol/uAnnounce.h"
#include "protocol/uMessage.h"
#include "protocol/uNodeCommands.h"

namespace lumaren {

// The default clock, used when no test clock is handed in.
TDateTime SystemNow() { return std::chrono::system_clock::now(); }

// ---- TRemoteDeviceNode ------------------------------------------------------

TRemoteDeviceNode::TRemoteDeviceNode(TDateTime now) : LastSeen(now) {}

void TRemoteDeviceNode::Send(const std::string& text) {
  // UDPServer is the module-wide server, so a node's command works only between the module's start
  // and its end.
  if (!UDPServer) throw std::logic_error("command without the UDP server (DeviceNodeModuleStart not run)");
  UDPServer->Send(text, IPAddress, NodePort);
}

void TRemoteDeviceNode::Acknowledge() { Send(AcknowledgeMessage()); }

void TRemoteDeviceNode::Shutdown() { Send(ShutdownMessage()); }

void TRemoteDeviceNode::SetName(const std::string& Value) { Send(SetNameMessage(Value)); }

void TRemoteDeviceNode::SetDisplayState(TWindowState Value) { Send(SetDisplayStateMessage(Value)); }

void TRemoteDeviceNode::SendDisplayData(const TDisplayLineList& Content) { Send(DisplayDataMessage(Content)); }

// ---- TRemoteDeviceNodeList --------------------------------------------------

std::size_t TRemoteDeviceNodeList::TNodeKeyHash::operator()(const TNodeKey& key) const {
  const std::size_t h = std::hash<std::string>()(key.IPAddress);
  // Combines the address hash with the port's hash so that the same address on two ports gives two
  // different keys.
  return h ^ (std::hash<int>()(key.Port) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
}

TRemoteDeviceNodeList::TRemoteDeviceNodeList(std::unique_ptr<platform::TUDPServer> server,
                                             std::unique_ptr<platform::TThreadTimer> timer, TNowFunction now)
    : FNodeExpiryTimer(std::move(timer)), FUDPServer(std::move(server)), FNow(std::move(now)) {
  // Both collaborators are required, because every later method dereferences them without a check.
  if (!FUDPServer) throw std::invalid_argument("remote node list without a UDP server");
  if (!FNodeExpiryTimer) throw std::invalid_argument("remote node list without an expiry timer");
  // An empty function falls back to the wall clock, so FNow is never empty after construction.
  if (!FNow) FNow = SystemNow;
  // Both callbacks capture this, which is why the destructor stops the timer and frees both
  // objects first.
  FUDPServer->SetOnRead([this](const platform::TUDPDatagram& datagram) { ReadAnnouncement(datagram); });
  FNodeExpiryTimer->SetInterval(CON_NodeExpiryInterval);
  FNodeExpiryTimer->SetOnTimer([this] { OnExpiryTimer(); });
  FNodeExpiryTimer->SetEnabled(true);
}

TRemoteDeviceNodeList::~TRemoteDeviceNodeList() {
  // Members are destroyed in reverse order of declaration, so without these resets FItems, FIndex
  // and FLastHeard would be freed while the timer and the server still existed.
  FNodeExpiryTimer->SetEnabled(false);
  FNodeExpiryTimer.reset();
  FUDPServer.reset();
}

TRemoteDeviceNode& TRemoteDeviceNodeList::Items(int Index) {
  if (!ValidIndex(Index)) {
    // On an empty list the message reads "outside 0..-1".
    throw std::out_of_range("remote node index " + std::to_string(Index) + " outside 0.." +
                            std::to_string(Count() - 1));
  }
  return *FItems[static_cast<std::size_t>(Index)];
}

const TRemoteDeviceNode& TRemoteDeviceNodeList::Items(int Index) const {
  // Delegates to the non-const overload, which only reads, to share its range check.
  return const_cast<TRemoteDeviceNodeList*>(this)->Items(Index);
}

int TRemoteDeviceNodeList::NodeIndex(const std::string& AIPAddress, int Port) const {
  const auto found = FIndex.find(TNodeKey{AIPAddress, Port});
  // A node that was removed or never seen gives -1.
  return found == FIndex.end() ? -1 : found->second;
}

int TRemoteDeviceNodeList::ActiveNodeCount() const {
  return static_cast<int>(std::count_if(FItems.begin(), FItems.end(), [](const auto& node) { return node->Online; }));
}

void TRemoteDeviceNodeList::RemoveOfflineNodes() {
  // The FLastHeard entries are dropped while the node pointers are still alive, before remove_if
  // destroys the nodes they point to.
  for (const auto& node : FItems) {
    if (!node->Online) FLastHeard.erase(node.get());
  }
  FItems.erase(std::remove_if(FItems.begin(), FItems.end(), [](const auto& node) { return !node->Online; }),
               FItems.end());
  // Survivors move to lower positions, so every stored index may be stale until the index is
  // rebuilt.
  RebuildIndex();
}

void TRemoteDeviceNodeList::RebuildIndex() {
  FIndex.clear();
  FIndex.reserve(FItems.size());
  for (int i = 0; i < Count(); ++i) {
    const TRemoteDeviceNode& node = *FItems[static_cast<std::size_t>(i)];
    FIndex.emplace(TNodeKey{node.IPAddress, node.NodePort}, i);  // the first of equal keys wins
  }
}

void TRemoteDeviceNodeList::ShutdownAll() {
  // Each Shutdown may throw; a throw ends the loop with the later nodes unsent.
  for (const auto& node : FItems) node->Shutdown();
}

void TRemoteDeviceNodeList::UpdateUDPServer(const std::string& AIPAddress, int APort, bool Active) {
  // Timer and server stop first, so no tick or read runs while the bindings change.
  FNodeExpiryTimer->SetEnabled(false);
  FUDPServer->SetActive(false);
  FUDPServer->ClearBindings();
  // Cleared on every call, so an empty BindError after a call means that call did not fail to
  // bind.
  FBindError.clear();
  // An empty address or Active false leaves the server unbound and the timer stopped, so no node
  // goes offline while nothing is listened to.
  if (AIPAddress.empty() || !Active) return;
  try {
    FUDPServer->AddBinding(AIPAddress, APort);
    FUDPServer->SetActive(true);
    FNodeExpiryTimer->SetEnabled(true);
  } catch (const std::exception& e) {
    // Left unbound and without a timer; the owner looks at Listening().
    FBindError = e.what();
    // Undoes a partial start, for example a binding that was added but then failed to activate.
    FUDPServer->SetActive(false);
    FUDPServer->ClearBindings();
  }
}

bool TRemoteDeviceNodeList::Listening() const { return FUDPServer->Active(); }

void TRemoteDeviceNodeList::SetReuseAddress(bool Value) { FUDPServer->SetReuseAddress(Value); }

int TRemoteDeviceNodeList::ListeningPort() const { return FUDPServer->Active() ? FUDPServer->CurrentPort() : 0; }

void TRemoteDeviceNodeList::SetNodeTimeout(int Value) {
  // The value is clamped into range, not refused: 500 becomes 1000 and 90000 becomes 60000.
  FNodeTimeout = std::clamp(Value, CON_NodeTimeoutMin, CON_NodeTimeoutMax);
}

void TRemoteDeviceNodeList::ReadAnnouncement(const platform::TUDPDatagram& datagram) {
  try {
    // Exceptions from the parser and from the owner's OnRemoteNodeEvent handler both end up here,
    // as CON_XMLReadError.
    HandleAnnouncement(datagram);
  } catch (...) {
    // A datagram is never the server's problem; the owner hears of it if it
    // asked to.
    if (OnRemoteNodeError) OnRemoteNodeError(CON_XMLReadError);
  }
}

void TRemoteDeviceNodeList::HandleAnnouncement(const platform::TUDPDatagram& datagram) {
  const std::optional<TNodeAnnouncement> announcement = ParseAnnouncement(datagram.Data);
  // A datagram that is not an announcement is dropped silently, with no event and no error.
  if (!announcement) return;
  const bool refresh = announcement->Refresh;
  const TDateTime now = FNow();

  int index = NodeIndex(datagram.PeerIP, datagram.PeerPort);
  TNodeEvent event = TNodeEvent::neInvalid;
  if (index < 0) {
    auto node = std::make_unique<TRemoteDeviceNode>(now);
    node->IPAddress = datagram.PeerIP;
    node->NodePort = datagram.PeerPort;
    node->Refresh = refresh;
    FItems.push_back(std::move(node));
    // The new node is appended at the end, so its index is the last one and no other index shifts;
    // a single emplace keeps FIndex in step with FItems.
    index = Count() - 1;
    FIndex.emplace(TNodeKey{datagram.PeerIP, datagram.PeerPort}, index);
    event = TNodeEvent::neNew;
  } else {
    TRemoteDeviceNode& node = *FItems[static_cast<std::size_t>(index)];
    // Every node in FItems received an entry at its first announcement, further down in this
    // method. A missing entry would be default-made with its time at the clock's epoch, and that
    // would never count as a copy.
    const TLastHeard& last = FLastHeard[&node];
    const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(now > last.At ? now - last.At
                                                                                           : last.At - now);
    // With the window at 250 ms, identical bytes 40 ms apart count as a copy, identical bytes 300
    // ms apart count as a new announcement, and different bytes never count as a copy.
    if (last.Data == datagram.Data && since.count() <= CON_AnnouncementCopyWindow) {
      // The node's fields hold this very announcement already.
      node.LastSeen = now;
      return;
    }
    // An online node whose announcement has Refresh false leaves event at neInvalid, so nothing
    // fires. An offline node gives neOnline, and Refresh true gives neUpdate in either case.
    node.LastSeen = now;
    node.Refresh = refresh;
    if (!node.Online) {
      node.Online = true;
      event = TNodeEvent::neOnline;
    }
    // Changed parameters matter more than the return: the owner reads them all again.
    if (refresh) event = TNodeEvent::neUpdate;
  }

  TRemoteDeviceNode& node = *FItems[static_cast<std::size_t>(index)];
  FLastHeard[&node] = TLastHeard{datagram.Data, now};
  // A part the announcement leaves out leaves the node as it was.
  if (const auto& device = announcement->Device) {
    node.SetDeviceType(device->Type);
    node.AppName = device->AppName;
    node.AppVersion = device->AppVersion;
  }
  if (const auto& named = announcement->Node) {
    node.NodeName = named->Name;
    node.Group = named->Group;
  }
  // The event fires only after the fields are set, so the handler reads the node's new values
  // through Items(index).
  if (event != TNodeEvent::neInvalid && OnRemoteNodeEvent) OnRemoteNodeEvent(index, event);
}

void TRemoteDeviceNodeList::OnExpiryTimer() {
  const TDateTime now = FNow();
  const int count = Count();
  // The count is taken once, as the walk's contract says; the bound check
  // keeps a handler that removed nodes against the rule from walking past
  // the end.
  for (int i = 0; i < count && i < Count(); ++i) {
    TRemoteDeviceNode& node = *FItems[static_cast<std::size_t>(i)];
    if (!node.Online) continue;
    // Either direction counts: a clock set back makes the node look silent too.
    const auto silent = std::chrono::duration_cast<std::chrono::milliseconds>(
        now > node.LastSeen ? now - node.LastSeen : node.LastSeen - now);
    // The comparison is strict: with a timeout of 5000 ms, 5000 ms of silence keeps the node
    // online and 5001 ms takes it offline.
    if (silent.count() > FNodeTimeout) {
      // An offline node stays in the list at the same index until RemoveOfflineNodes, and its next
      // announcement brings it back through neOnline.
      node.Online = false;
      if (OnRemoteNodeEvent) OnRemoteNodeEvent(i, TNodeEvent::neOffline);
    }
  }
}

// ---- Module -------------------------------------------------------------------

std::unique_ptr<TRemoteDeviceNodeList> RemoteNodeList;

}  // namespace lumaren
