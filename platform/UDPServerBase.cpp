#include "platform/UDPServerBase.h"

#include <utility>

namespace lumaren::platform {

void CheckUDPPort(int port) {
  if (port < 0 || port > 65535) {
    throw std::range_error("UDP port " + std::to_string(port) + " is outside 0..65535");
  }
}

std::string UDPEndpoint(const std::string& ip, int port) {
  return (ip.empty() ? std::string("0.0.0.0") : ip) + ":" + std::to_string(port);
}

void TUDPServerBase::AddBinding(const std::string& ip, int port) {
  CheckStopped();
  CheckUDPPort(port);
  CheckListenAddress(ip);
  FBindings.push_back({ip, port});
}

void TUDPServerBase::ClearBindings() {
  CheckStopped();
  FBindings.clear();
}

TUDPBinding TUDPServerBase::Binding(int index) const {
  if (index < 0 || index >= BindingCount()) throw std::out_of_range("UDP binding index out of range");
  return FBindings[static_cast<std::size_t>(index)];
}

void TUDPServerBase::SetDefaultPort(int port) {
  CheckUDPPort(port);
  FDefaultPort = port;
}

void TUDPServerBase::SetActive(bool active) {
  if (active == FActive) return;
  if (active) {
    // The binding made from the default port is kept only when the start
    // succeeds, so a failed start leaves the next one free to use another
    // default port.
    std::vector<TUDPBinding> bindings = FBindings;
    if (bindings.empty()) bindings.push_back({"", FDefaultPort});
    OpenSockets(bindings);
    FBindings = std::move(bindings);
    FActive = true;
  } else {
    CloseSockets();
    FActive = false;
  }
}

bool TUDPServerBase::HandOn(const char* data, std::size_t length, const std::string& peerIP, int peerPort) {
  if (length > static_cast<std::size_t>(CON_UDPMaxDatagramSize)) return true;
  const std::weak_ptr<char> alive = FAlive;
  const TUDPDatagram datagram{std::string(data, length), peerIP, peerPort};
  const auto handler = FOnRead;
  if (handler) {
    try {
      handler(datagram);
    } catch (...) {
      // A datagram that cannot be handled must not end the reception.
    }
  }
  return !alive.expired();
}

void TUDPServerBase::CheckStopped() const {
  if (FActive) throw EUDPServerError("the bindings of an active UDP server cannot change");
}

}  // namespace lumaren::platform
