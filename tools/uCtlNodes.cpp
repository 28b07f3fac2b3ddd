/*
 * Merges the entries that a controller heard for one node of this machine into a single entry.
 * Local addresses come from the adapters, and any 127.x address always counts as local.
 * DistinctNodes keeps one entry per local port and every entry of other machines, in list order.
 * FirstOfItsNode answers the same question for a single entry as entries arrive.
 */
#include "tools/uCtlNodes.h"

#include <map>

namespace lumaren::ctl {

namespace {

bool IsLoopback(const std::string& address) { return address.rfind("127.", 0) == 0; }

bool IsLocal(const std::string& address, const std::set<std::string>& localAddresses) {
  return IsLoopback(address) || localAddresses.count(address) > 0;
}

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
    if (!IsLocal(node.IPAddress, localAddresses)) continue;
    const auto [found, added] = kept.emplace(node.NodePort, i);
    if (!added && Better(node, list.Items(found->second))) found->second = i;
  }
  std::vector<int> indices;
  for (int i = 0; i < list.Count(); ++i) {
    const TRemoteDeviceNode& node = list.Items(i);
    const auto found = kept.find(node.NodePort);
    // Non-local entries always pass. The short-circuit means found is dereferenced only for local
    // nodes, whose port is always in kept.
    if (!IsLocal(node.IPAddress, localAddresses) || found->second == i) indices.push_back(i);
  }
  return indices;
}

bool FirstOfItsNode(const TRemoteDeviceNodeList& list, int index, const std::set<std::string>& localAddresses) {
  const TRemoteDeviceNode& node = list.Items(index);
  if (!IsLocal(node.IPAddress, localAddresses)) return true;
  // Entries are appended as they are first heard.
  for (int i = 0; i < index; ++i) {
    const TRemoteDeviceNode& earlier = list.Items(i);
    // Only an earlier local entry with the same port makes this entry a repeat; a remote entry
    // with that port does not.
    if (earlier.NodePort == node.NodePort && IsLocal(earlier.IPAddress, localAddresses)) return false;
  }
  return true;
}

}  // namespace lumaren::ctl
