/*
 * Imitates a UDP server in memory: bindings may change only while stopped, SetActive checks
 * planned failures and ports in use before committing anything, Send and Broadcast record into
 * Sent and Broadcasts once their checks pass, and Receive passes a datagram to the stored read
 * handler.
 */
#include "TFakeUDPServer.h"

#ifdef _WIN32
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#endif

#include <stdexcept>

namespace lumaren::test {

using platform::EUDPServerError;
using platform::TUDPBinding;

namespace {

void CheckPort(int port) {
  if (port < 0 || port > 65535) {
    throw std::range_error("UDP port " + std::to_string(port) + " is outside 0..65535");
  }
}

void CheckIPv4(const std::string& ip) {
  in_addr address{};
  if (inet_pton(AF_INET, ip.c_str(), &address) != 1) throw EUDPServerError("\"" + ip + "\" is not an IPv4 address");
}

}  // namespace

void TFakeUDPServer::CheckStopped() const {
  if (FActive) throw EUDPServerError("the bindings of an active UDP server cannot change");
}

void TFakeUDPServer::AddBinding(const std::string& ip, int port) {
  CheckStopped();
  CheckPort(port);
  // An empty ip is stored without the address check.
  if (!ip.empty()) CheckIPv4(ip);
  FBindings.push_back({ip, port});
}

void TFakeUDPServer::ClearBindings() {
  CheckStopped();
  FBindings.clear();
}

int TFakeUDPServer::BindingCount() const { return static_cast<int>(FBindings.size()); }

TUDPBinding TFakeUDPServer::Binding(int index) const {
  if (index < 0 || index >= BindingCount()) throw std::out_of_range("UDP binding index out of range");
  return FBindings[static_cast<std::size_t>(index)];
}

// Reports the first binding, which after a start holds the port actually chosen; 0 when there are
// no bindings.
int TFakeUDPServer::CurrentPort() const { return FBindings.empty() ? 0 : FBindings.front().Port; }

void TFakeUDPServer::SetDefaultPort(int port) {
  CheckPort(port);
  FDefaultPort = port;
}

int TFakeUDPServer::DefaultPort() const { return FDefaultPort; }

void TFakeUDPServer::SetReuseAddress(bool reuse) { FReuseAddress = reuse; }

bool TFakeUDPServer::ReuseAddress() const { return FReuseAddress; }

void TFakeUDPServer::SetActive(bool active) {
  // Repeating the current state does nothing, so StopCount counts only stops of a running server.
  if (active == FActive) return;
  if (!active) {
    FActive = false;
    ++StopCount;
    return;
  }
  // Each planned failure consumes one start and leaves the bindings and state unchanged.
  if (FFailStarts > 0) {
    --FFailStarts;
    throw EUDPServerError("cannot listen (made to fail)");
  }
  std::vector<TUDPBinding> bindings = FBindings;
  // With no bindings the server listens on the default port at the empty address, and that binding
  // is kept afterwards.
  if (bindings.empty()) bindings.push_back({"", FDefaultPort});
  for (const auto& binding : bindings) {
    // All ports are checked before any change, so a refused start leaves FBindings as they were.
    if (PortsInUse.count(binding.Port)) {
      throw EUDPServerError("cannot listen on port " + std::to_string(binding.Port) + ": in use");
    }
  }
  for (auto& binding : bindings) {
    // Each port-0 binding gets its own port: two of them become 49152 and 49153 when NextFreePort
    // starts at 49152.
    if (binding.Port == 0) binding.Port = NextFreePort++;
  }
  FBindings = std::move(bindings);
  FActive = true;
  ++StartCount;
}

bool TFakeUDPServer::Active() const { return FActive; }

void TFakeUDPServer::SetOnRead(platform::TUDPReadEvent handler) { FOnRead = std::move(handler); }

void TFakeUDPServer::Send(const std::string& text, const std::string& host, int port) {
  CheckPort(port);
  CheckIPv4(host);
  if (!FActive) throw EUDPServerError("the UDP server is not active");
  if (FFailSend) {
    FFailSend = false;
    throw EUDPServerError("cannot send (made to fail)");
  }
  // Checked after the one-shot failure, so with both set the one-shot error comes first and
  // FailingHosts applies from the next send.
  if (const auto failing = FailingHosts.find(host); failing != FailingHosts.end()) {
    throw EUDPServerError(failing->second);
  }
  Sent.push_back({text, host, port});
}

void TFakeUDPServer::Broadcast(const std::string& text, int port) {
  CheckPort(port);
  if (!FActive) throw EUDPServerError("the UDP server is not active");
  if (FFailBroadcast) {
    FFailBroadcast = false;
    throw EUDPServerError("cannot broadcast (made to fail)");
  }
  Broadcasts.push_back({text, port});
}

bool TFakeUDPServer::Receive(const std::string& data, const std::string& peerIP, int peerPort) {
  if (!FActive || data.size() > static_cast<std::size_t>(platform::CON_UDPMaxDatagramSize)) return false;
  const auto handler = FOnRead;  // the handler may destroy this server
  if (!handler) return false;
  try {
    handler({data, peerIP, peerPort});
  } catch (...) {
    // Dropped, as the real server drops it.
  }
  // True even when the handler threw, since the handler was still called.
  return true;
}

}  // namespace lumaren::test
