#pragma once
// Copies of the announcement for every network the node is on. A datagram
// to 255.255.255.255 leaves by one interface only (the one the routing table
// picks; on Windows the primary one), so a controller on another network of
// the node would never hear it. Each copy goes to the directed broadcast
// address of one adapter, from the listening socket, so the controller there
// learns the node's address on its own network.

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/AdapterSource.h"
#include "platform/UDPServer.h"

namespace lumaren {

// Adapters come and go (a cable, Wi-Fi, a VPN); the list is read again at
// most this often, which is cheap next to a heartbeat of a second.
inline constexpr std::int64_t CON_AdapterRefreshInterval = 5000;  // ms

// "10.1.2.255" for "10.1.2.7" and "255.255.255.0". Empty when either is
// not a dotted IPv4 address, the mask is not contiguous, or the network has
// no broadcast address (/31 and /32 links).
std::string DirectedBroadcastAddress(const std::string& ip, const std::string& mask);

// Where one copy goes: the adapter's name (for the log) and its network's
// broadcast address.
struct TCopyTarget {
  std::string Adapter;
  std::string Address;
  bool operator==(const TCopyTarget& other) const { return Adapter == other.Adapter && Address == other.Address; }
};

// The adapters a copy goes to: up, not loopback, able to broadcast, with an
// IPv4 address and mask. Two adapters on one network get one copy, named
// after the first of them.
std::vector<TCopyTarget> CopyTargets(const std::vector<platform::TAdapterInfo>& adapters);

// Milliseconds on a clock that never goes back.
using TMonotonicMs = std::function<std::int64_t()>;
std::int64_t SteadyMs();

// The targets, kept fresh, and the sending of the copies.
class TAnnouncementCopies {
 public:
  // source: the adapter enumeration the adapter list uses.
  explicit TAnnouncementCopies(platform::TAdapterSource source, TMonotonicMs now = SteadyMs);

  // The targets, read again from the source when the last reading is
  // CON_AdapterRefreshInterval old. A failing source keeps the targets it
  // gave last; its failure is logged once per cause.
  const std::vector<TCopyTarget>& Targets();

  // Sends text to every target at port from server's listening socket.
  // Never raises: a failed send is logged once per adapter and cause and
  // the other targets still get theirs. Returns how many were sent.
  int Send(platform::TUDPServer& server, const std::string& text, std::int32_t port);

 private:
  void LogOnce(const std::string& adapter, const std::string& cause, const std::string& text);

  platform::TAdapterSource FSource;
  TMonotonicMs FNow;
  bool FRead = false;
  std::int64_t FReadAt = 0;
  std::vector<TCopyTarget> FTargets;
  // Adapter and cause of every failure logged so far.
  std::set<std::pair<std::string, std::string>> FLogged;
};

}  // namespace lumaren
