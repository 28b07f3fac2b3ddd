#pragma once
// The rules of UDPServer.h, kept once for every system: the bindings and
// when they may change, the default port's binding, opening every binding or
// none, the checks of ports and of the server's state, and the hand-over of
// a received datagram. A system opens, closes and reads its sockets and
// sends (qt/QtUDPServer.cpp, win/WinUDPServer.cpp).

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/UDPServer.h"

namespace lumaren::platform {

// Large enough for any IPv4 datagram, so the length read is the datagram's
// real length: a smaller buffer would truncate silently and let the first
// part of an over-long datagram through as if it were whole.
inline constexpr std::size_t CON_UDPReadBufferSize = 65536;
// One round of reading hands datagrams to the read event for at most this
// long, then lets the event loop run: under a flood that the handler cannot
// keep up with, the heartbeat, the timers and the painting would otherwise
// wait until the flood ends. Short enough to leave room for a paint in every
// display frame; what is left is read in the next round.
inline constexpr std::chrono::milliseconds CON_UDPReadRoundTime{4};

// Raises std::range_error for a port outside 0..65535.
void CheckUDPPort(int port);
// "ip:port", with "0.0.0.0" for all local addresses.
std::string UDPEndpoint(const std::string& ip, int port);

class TUDPServerBase : public TUDPServer {
 public:
  void AddBinding(const std::string& ip, int port) final;
  void ClearBindings() final;
  int BindingCount() const final { return static_cast<int>(FBindings.size()); }
  TUDPBinding Binding(int index) const final;
  int CurrentPort() const final { return FBindings.empty() ? 0 : FBindings.front().Port; }

  void SetDefaultPort(int port) final;
  int DefaultPort() const final { return FDefaultPort; }

  void SetReuseAddress(bool reuse) final { FReuseAddress = reuse; }
  bool ReuseAddress() const final { return FReuseAddress; }

  void SetActive(bool active) final;
  bool Active() const final { return FActive; }

  void SetOnRead(TUDPReadEvent handler) final { FOnRead = std::move(handler); }

 protected:
  TUDPServerBase() = default;

  // Hands a datagram read from the socket to the read event; one longer
  // than CON_UDPMaxDatagramSize is dropped. The handler may replace itself,
  // stop the server or destroy it; an exception it lets escape is dropped.
  // False when the handler destroyed the server: the caller returns at
  // once, touching nothing of it.
  bool HandOn(const char* data, std::size_t length, const std::string& peerIP, int peerPort);

 private:
  // Raises EUDPServerError unless ip is empty or an IPv4 address.
  virtual void CheckListenAddress(const std::string& ip) const = 0;
  // Opens one socket per binding, all or none (EUDPServerError), sets each
  // binding's Port to the port bound and keeps the sockets.
  virtual void OpenSockets(std::vector<TUDPBinding>& bindings) = 0;
  virtual void CloseSockets() = 0;

  void CheckStopped() const;

  std::vector<TUDPBinding> FBindings;
  int FDefaultPort = 0;
  bool FReuseAddress = false;
  bool FActive = false;
  TUDPReadEvent FOnRead;
  std::shared_ptr<char> FAlive = std::make_shared<char>();  // expires with the server
};

}  // namespace lumaren::platform
