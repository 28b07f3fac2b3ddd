/*
 * Runs one lumaren-ctl invocation over the protocol module's UDPServer and RemoteNodeList. For a
 * command, Start sends to direct targets at once, then listens on the shared port if its options
 * still need discovery; a discovery only listens. Node events, the deadline timer or Stop then
 * decide the outcome. Finish records the exit code, stops the deadline timer and the list's
 * server, and calls the quit callback, all only once. FFailures counts not-found targets and
 * failed sends, and any of them turns a command's finish into CON_ExitFailed.
 */
#include "tools/uCtlSession.h"

#include <algorithm>
#include <set>

#include "protocol/uNodeCommands.h"
#include "tools/uCtlNodes.h"
#include "tools/uCtlOutput.h"

namespace lumaren::ctl {

namespace {

// What the result line says was sent.
std::string CommandObject(TCtlCommand command) {
  switch (command) {
    case TCtlCommand::Send: return "display data";
    case TCtlCommand::Ack: return "acknowledge";
    case TCtlCommand::Shutdown: return "shutdown";
    case TCtlCommand::SetName: return "new name";
    case TCtlCommand::SetState: return "window state";
    default: return "";
  }
}

}  // namespace

TCtlSession::TCtlSession(TCtlOptions options, std::ostream& out, std::ostream& err,
                         platform::TThreadTimerFactory timerFactory, std::function<void()> quit, TNowFunction now,
                         platform::TAdapterSource adapters)
    : FOptions(std::move(options)),
      FOut(out),
      FErr(err),
      FTimerFactory(std::move(timerFactory)),
      FQuit(std::move(quit)),
      FNow(now ? std::move(now) : TNowFunction(SystemNow)),
      FAdapters(std::move(adapters)) {}

std::set<std::string> TCtlSession::LocalAddresses() const {
  if (!FAdapters) return {};
  try {
    // The addresses are read anew on every call, so each event and each result sees the adapters
    // as they are at that moment.
    return ctl::LocalAddresses(FAdapters());
  } catch (const std::exception&) {
    // Without them only loopback addresses are known as this machine's.
    return {};
  }
}

std::vector<int> TCtlSession::DistinctNodes() const { return ctl::DistinctNodes(*RemoteNodeList, LocalAddresses()); }

TCtlSession::~TCtlSession() {
  if (RemoteNodeList) {
    // The list's callbacks capture this, and clearing them keeps the list from calling into a
    // destroyed session.
    RemoteNodeList->OnRemoteNodeEvent = nullptr;
    RemoteNodeList->OnRemoteNodeError = nullptr;
  }
}

void TCtlSession::Line(std::ostream& stream, const std::string& text) {
  // Flushed line by line: a script reading a watch sees each event at once.
  stream << text << '\n' << std::flush;
}

void TCtlSession::Error(const std::string& text) { Line(FErr, "lumaren-ctl: " + text); }

void TCtlSession::Start() {
  if (!UDPServer || !RemoteNodeList) throw std::logic_error("lumaren-ctl session without the protocol module");
  if (FOptions.Command != TCtlCommand::Discover) {
    // When either helper returns false, it has already called Finish with its exit code.
    if (!BuildMessage() || !OpenSendSocket()) return;
    for (const auto& target : FOptions.Targets) {
      if (!target.Direct()) continue;
      TRemoteDeviceNode node(FNow());
      node.IPAddress = target.Address;
      node.NodePort = target.Port;
      // Direct targets are sent to before any listening, as bare endpoints with named false. Each
      // uses an entry made here with the current time, the target's address and its port.
      Execute(node, false);
    }
    if (!FOptions.NeedsDiscovery()) {
      // With only direct targets, the exit code depends on whether any send failed.
      Finish(FFailures > 0 ? CON_ExitFailed : CON_ExitOK);
      return;
    }
  }
  // This is reached for a discovery, or for a command that still needs discovery. Listen finishes
  // the session itself when it cannot bind.
  Listen();
}

bool TCtlSession::BuildMessage() {
  try {
    switch (FOptions.Command) {
      case TCtlCommand::Send: {
        TDisplayLineList content;
        FOptions.FillContent(content);
        FMessage = DisplayDataMessage(content);
        break;
      }
      case TCtlCommand::Ack: FMessage = AcknowledgeMessage(); break;
      case TCtlCommand::Shutdown: FMessage = ShutdownMessage(); break;
      case TCtlCommand::SetName: FMessage = SetNameMessage(FOptions.NewName); break;
      case TCtlCommand::SetState: FMessage = SetDisplayStateMessage(FOptions.State); break;
      default: break;
    }
    return true;
  } catch (const EMessageTooLong& e) {
    Error("the text is too long: " + std::string(e.what()));
  } catch (const EXMLError& e) {
    Error("the text cannot be sent: " + std::string(e.what()));
  } catch (const std::exception& e) {
    Error(std::string("the message cannot be built: ") + e.what());
  }
  Finish(CON_ExitUsage);
  return false;
}

bool TCtlSession::OpenSendSocket() {
  // Commands leave from a port of their own, so they never compete with the
  // discovery port that other controllers may share.
  try {
    // Port 0 lets the system choose the port.
    UDPServer->AddBinding(FOptions.Bind, 0);
    UDPServer->SetActive(true);
    return true;
  } catch (const std::exception& e) {
    Error(std::string("cannot open a socket to send from: ") + e.what());
  }
  Finish(CON_ExitFailed);
  return false;
}

bool TCtlSession::Listen() {
  RemoteNodeList->OnRemoteNodeEvent = [this](int index, TNodeEvent event) { OnNodeEvent(index, event); };
  RemoteNodeList->OnRemoteNodeError = nullptr;  // foreign datagrams on a shared port are no news
  // Shared, so that other controllers and a display on this machine can
  // listen on the discovery port beside us. Always on every address, --bind
  // or not: a socket bound to one address never receives datagrams sent to
  // 255.255.255.255, which is where the nodes announce.
  RemoteNodeList->SetReuseAddress(true);
  const std::string address = "0.0.0.0";
  // This listens on the discovery port on every address. After it, Listening() and BindError()
  // tell whether the bind worked.
  RemoteNodeList->UpdateUDPServer(address, FOptions.Port, true);
  if (!RemoteNodeList->Listening()) {
    Error("cannot listen on " + Endpoint(address, FOptions.Port) + ": " + RemoteNodeList->BindError());
    Finish(CON_ExitFailed);
    return false;
  }
  // A deadline is set only for a positive ListenMs; otherwise the session waits for events or
  // Stop.
  if (const int ms = FOptions.ListenMs(); ms > 0) {
    FDeadline = FTimerFactory();
    FDeadline->SetOnTimer([this] { OnDeadline(); });
    FDeadline->SetInterval(ms);
    FDeadline->SetEnabled(true);
  }
  return true;
}

void TCtlSession::OnNodeEvent(int index, TNodeEvent event) {
  // Events that arrive after Finish are dropped, so no more lines are printed and RunOnFoundNodes
  // cannot run twice.
  if (FFinished) return;
  if (FOptions.Command == TCtlCommand::Discover) {
    if (!FOptions.Watch || !FirstOfItsNode(*RemoteNodeList, index, LocalAddresses())) return;
    const TRemoteDeviceNode& node = RemoteNodeList->Items(index);
    const std::string name = EventName(event);
    Line(FOut, FOptions.Json ? NodeJson(node, name.c_str()) : EventLine(node, event, FNow()));
    return;
  }
  // Names alone can be complete before the deadline; a group or --all never is.
  if (event != TNodeEvent::neOffline && !FOptions.All && FOptions.Groups.empty() && AllNamesSeen()) {
    // This runs as soon as the last named node is seen online, instead of waiting for the
    // deadline.
    RunOnFoundNodes();
  }
}

bool TCtlSession::AllNamesSeen() const {
  std::set<std::string> seen;
  for (int i = 0; i < RemoteNodeList->Count(); ++i) {
    const TRemoteDeviceNode& node = RemoteNodeList->Items(i);
    // Offline entries do not count, so a name heard only as offline still waits for the deadline.
    if (node.Online) seen.insert(node.NodeName);
  }
  // Direct targets were sent to in Start and count as seen. With no named targets the check is
  // trivially true.
  return std::all_of(FOptions.Targets.begin(), FOptions.Targets.end(),
                     [&](const TCtlTarget& t) { return t.Direct() || seen.count(t.Name) > 0; });
}

void TCtlSession::OnDeadline() {
  // The timer repeats at its interval, so it is switched off before anything else.
  if (FDeadline) FDeadline->SetEnabled(false);
  if (FFinished) return;
  if (FOptions.Command == TCtlCommand::Discover) {
    EndDiscovery();
    return;
  }
  RunOnFoundNodes();
}

// Watching ends quietly; a one-off discovery prints what it found.
void TCtlSession::EndDiscovery() {
  if (FOptions.Watch) {
    Finish(CON_ExitOK);
  } else {
    PrintDiscovered();
  }
}

void TCtlSession::Stop() {
  if (FFinished) return;
  if (FOptions.Command == TCtlCommand::Discover) {
    EndDiscovery();
    return;
  }
  // Direct targets were already sent in Start; no named, group or --all target gets the message.
  Error("interrupted before the nodes were found; nothing more was sent");
  Finish(CON_ExitFailed);
}

void TCtlSession::PrintDiscovered() {
  const TRemoteDeviceNodeList& list = *RemoteNodeList;
  // Count includes offline entries, so a node that was heard and has since gone still avoids this
  // error.
  if (list.Count() == 0) {
    Error("no node announced itself on port " + std::to_string(FOptions.Port) + " within " +
          std::to_string(FOptions.ListenMs()) + " ms");
    Finish(CON_ExitFailed);
    return;
  }
  const std::vector<int> nodes = DistinctNodes();
  if (FOptions.Json) {
    for (const int i : nodes) Line(FOut, NodeJson(list.Items(i)));
  } else {
    FOut << NodeTable(list, nodes) << std::flush;
  }
  Finish(CON_ExitOK);
}

void TCtlSession::RunOnFoundNodes() {
  const TRemoteDeviceNodeList& list = *RemoteNodeList;
  std::set<std::string> names;
  for (const auto& target : FOptions.Targets) {
    if (!target.Direct()) names.insert(target.Name);
  }
  // Names and groups are kept as sets, so a target given twice is looked for and reported once.
  const std::set<int> groups(FOptions.Groups.begin(), FOptions.Groups.end());

  std::vector<int> chosen;
  std::set<std::string> namesFound;
  std::set<int> groupsFound;
  for (const int i : DistinctNodes()) {
    const TRemoteDeviceNode& node = list.Items(i);
    // Offline nodes are never chosen and never count as found.
    if (!node.Online) continue;
    const bool byName = names.count(node.NodeName) > 0;
    const bool byGroup = groups.count(node.Group) > 0;
    if (byName) namesFound.insert(node.NodeName);
    if (byGroup) groupsFound.insert(node.Group);
    if (FOptions.All || byName || byGroup) chosen.push_back(i);  // once, whatever chose it
  }

  const std::string where = " on port " + std::to_string(FOptions.Port);
  for (const auto& name : names) {
    // Names come out in sorted set order: escaped for the terminal in the text line, and as JSON
    // strings in the not-found line.
    if (namesFound.count(name) == 0) NotFound("no node named \"" + PrintableText(name) + "\"" + where, "\"name\":" + JsonString(name));
  }
  for (const int group : groups) {
    if (groupsFound.count(group) == 0) NotFound("no node in group " + std::to_string(group) + where, "\"group\":" + std::to_string(group));
  }
  if (FOptions.All && chosen.empty()) NotFound("no node announced itself" + where, "\"all\":true");

  for (const int index : chosen) Execute(list.Items(index), true);
  // Any not-found target makes the exit code failed, even if every chosen send worked.
  Finish(FFailures > 0 ? CON_ExitFailed : CON_ExitOK);
}

void TCtlSession::NotFound(const std::string& what, const std::string& jsonField) {
  ++FFailures;
  Error(what + " within " + std::to_string(FOptions.ListenMs()) + " ms");
  if (FOptions.Json) {
    Line(FOut, "{\"command\":" + JsonString(CommandName(FOptions.Command)) + ",\"result\":\"not-found\"," +
                   jsonField + "}");
  }
}

void TCtlSession::Execute(const TRemoteDeviceNode& node, bool named) {
  const std::string endpoint = Endpoint(node.IPAddress, node.NodePort);
  // Named entries come from discovery and show their name. Direct ones have no name, so the text
  // shows only the endpoint and the JSON gives name null.
  const std::string who = named ? PrintableText(node.NodeName) + " at " + endpoint : endpoint;
  const std::string jsonNode = std::string("\"name\":") + (named ? JsonString(node.NodeName) : "null") +
                               ",\"address\":" + JsonString(node.IPAddress) +
                               ",\"port\":" + std::to_string(node.NodePort);
  const std::string jsonHead = "{\"command\":" + JsonString(CommandName(FOptions.Command));
  try {
    // A copy: Send is not const, and the list's node stays as it was.
    TRemoteDeviceNode target = node;
    target.Send(FMessage);
  } catch (const std::exception& e) {
    // A failed send is counted and reported, and the loop in RunOnFoundNodes goes on to the next
    // node.
    ++FFailures;
    Error("cannot send " + CommandObject(FOptions.Command) + " to " + who + ": " + e.what());
    if (FOptions.Json) {
      Line(FOut, jsonHead + ",\"result\":\"failed\"," + jsonNode + ",\"error\":" + JsonString(e.what()) + "}");
    }
    return;
  }
  Line(FOut, FOptions.Json ? jsonHead + ",\"result\":\"sent\"," + jsonNode + "}"
                           : "Sent " + CommandObject(FOptions.Command) + " to " + who);
}

void TCtlSession::Finish(int exitCode) {
  // This runs only once: a later call from Stop, the deadline or an event keeps the first exit
  // code.
  if (FFinished) return;
  FFinished = true;
  FExitCode = exitCode;
  if (FDeadline) FDeadline->SetEnabled(false);
  // Stops the list's server and timer; safe from inside its own read event.
  if (RemoteNodeList) RemoteNodeList->UpdateUDPServer("", 0, false);
  // The quit callback is called last, once the exit code is set. Start can finish before any event
  // loop runs, which is why lumaren-ctl checks Finished() before exec.
  if (FQuit) FQuit();
}

}  // namespace lumaren::ctl
