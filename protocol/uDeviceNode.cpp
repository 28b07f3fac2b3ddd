#include "protocol/uDeviceNode.h"

#include <array>
#include <stdexcept>

#include "protocol/uAnnounce.h"

namespace lumaren {

namespace {

const std::array<const char*, 3> dtDesc = {"Undefined", "N/A", "Display"};

template <typename TEnum>
TEnum InRangeOrFirst(std::int32_t value, std::int32_t last) {
  return (value >= 0 && value <= last) ? static_cast<TEnum>(value) : static_cast<TEnum>(0);
}

}  // namespace

TMessageType IntToMessageType(std::int32_t value) {
  return InRangeOrFirst<TMessageType>(value, static_cast<std::int32_t>(TMessageType::mtDisplayData));
}

TDeviceType IntToDeviceType(std::int32_t value) {
  return InRangeOrFirst<TDeviceType>(value, static_cast<std::int32_t>(TDeviceType::dtDisplay));
}

TWindowState IntToWindowState(std::int32_t value) {
  return InRangeOrFirst<TWindowState>(value, static_cast<std::int32_t>(TWindowState::wsMaximized));
}

std::string DeviceTypeToStr(TDeviceType type) { return dtDesc.at(static_cast<std::size_t>(type)); }

// ---- TDeviceNode --------------------------------------------------------

void TDeviceNode::SetDeviceType(TDeviceType Value) {
  FDeviceType = Value;
  Capabilities = Value == TDeviceType::dtDisplay
                     ? TNodeCapabilities{TNodeCapability::ncWindowState, TNodeCapability::ncWindowSize}
                     : TNodeCapabilities{};
}

std::string TDeviceNode::DeviceTypeStr() const { return DeviceTypeToStr(FDeviceType); }

std::string TDeviceNode::InfoHintStr() const {
  return NodeName + "\r\n" + "App: " + AppName + "\r\n" + "Version: " + AppVersion + "\r\n" +
         "Device: " + DeviceTypeStr() + "\r\n" + "IP: " + IPAddress + "\r\n" + "Port: " + std::to_string(NodePort);
}

// ---- TLocalDeviceNode -----------------------------------------------------

std::string TLocalDeviceNode::BuildAnnouncement() {
  const bool refresh = Refresh;
  Refresh = false;
  return AnnouncementMessage(AnnouncementOf(*this, refresh));
}

void TLocalDeviceNode::Announce(std::int32_t APort) {
  if (!UDPServer) throw std::logic_error("announcement without the UDP server (DeviceNodeModuleStart not run)");
  const std::string text = BuildAnnouncement();
  bool broadcastFailed = false;
  try {
    UDPServer->Broadcast(text, APort);
  } catch (...) {
    broadcastFailed = true;
  }
  const int copies = Copies ? Copies->Send(*UDPServer, text, APort) : 0;
  // A copy that left shows the socket works and only 255.255.255.255 has
  // no way out (no default route): a new port would change nothing but make
  // every controller see a new node at each heartbeat.
  if (broadcastFailed && copies == 0) {
    // Whatever went wrong with the socket, a fresh one on a port the system
    // chooses lets the next heartbeat through. Not reported: the heartbeat
    // would repeat the entry every second.
    UDPServer->SetActive(false);
    UDPServer->ClearBindings();
    UDPServer->SetDefaultPort(0);
    UDPServer->SetActive(true);
  }
}

// ---- Module -----------------------------------------------------------------

std::unique_ptr<platform::TUDPServer> UDPServer;

void DeviceNodeModuleStart(platform::TUDPServerFactory udpServerFactory, platform::TThreadTimerFactory timerFactory,
                           std::function<std::chrono::system_clock::time_point()> now) {
  if (!udpServerFactory) throw std::invalid_argument("no UDP server factory");
  if (!timerFactory) throw std::invalid_argument("no thread timer factory");
  // The remote node list comes first and goes first in DeviceNodeModuleEnd.
  auto listServer = udpServerFactory();
  if (!listServer) throw std::runtime_error("the UDP server factory made no server");
  auto list = std::make_unique<TRemoteDeviceNodeList>(std::move(listServer), timerFactory(), std::move(now));
  auto server = udpServerFactory();
  if (!server) throw std::runtime_error("the UDP server factory made no server");
  RemoteNodeList = std::move(list);
  UDPServer = std::move(server);
}

void DeviceNodeModuleEnd() {
  RemoteNodeList.reset();
  UDPServer.reset();
}

}  // namespace lumaren
