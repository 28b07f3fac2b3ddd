#include "tools/uCtlNodes.h"

#include <map>

namespace lumaren::ctl {

namespace {

bool IsLoopback(const std::string& address) { return address.rfind("127.", 0) == 0; }

// Online beats offline, then loopback beats another address; the earlier
// entry wins a tie.
bool Better(const TRemoteDeviceNode& candidate, const TRemoteDeviceNode& kept) {
  if (candidate.Online != kept.Online) return candidate.Online;
  return IsLoopback(candidate.IPAddress) && !IsLoopback(kept.IPAddress);
}

}  // namespace

std::set<std::string> LocalAddresses(const std::vector<platform::TAdapterInfo>& adapters) {
  std::set<std::string> addresses;
  for (const auto& adapter : adapters) {
    if (!adapter.IPv4.empty()) addresses.insert(adapter.IPv4);
  }
  return addresses;
}

std::vector<int> DistinctNodes(const TRemoteDeviceNodeList& list, const std::set<std::string>& localAddresses) {
  // Port of a node on this machine to the entry kept for it.
  std::map<int, int> kept;
  for (int i = 0; i < list.Count(); ++i) {
    const TRemoteDeviceNode& node = list.Items(i);
    if (!IsLoopback(node.IPAddress) && localAddresses.count(node.IPAddress) == 0) continue;
    const auto [found, added] = kept.emplace(node.NodePort, i);
    if (!added && Better(node, list.Items(found->second))) found->second = i;
  }
  std::vector<int> indices;
  for (int i = 0; i < list.Count(); ++i) {
    const TRemoteDeviceNode& node = list.Items(i);
    const auto found = kept.find(node.NodePort);
    const bool local = IsLoopback(node.IPAddress) || localAddresses.count(node.IPAddress) > 0;
    if (!local || found->second == i) indices.push_back(i);
  }
  return indices;
}

}  // namespace lumaren::ctl
