#pragma once
// Which of the nodes a controller heard are one node. A node announces on
// every network it is on, so a controller on the node's own machine hears
// it at each of the machine's addresses (loopback included), always from
// the same port: one socket holds that port on the machine. Nodes of other
// machines are kept as heard, one entry per network.

#include <set>
#include <string>
#include <vector>

#include "platform/AdapterSource.h"
#include "protocol/uRemoteNodeList.h"

namespace lumaren::ctl {

// The machine's own IPv4 addresses, from its adapters.
std::set<std::string> LocalAddresses(const std::vector<platform::TAdapterInfo>& adapters);

// Indices of the list's nodes, in list order, with each node of this machine
// once: entries of one port at several of localAddresses (or 127.0.0.0/8)
// are one node, kept at an online entry before an offline one, at its
// loopback address when it has one, else at the first heard.
std::vector<int> DistinctNodes(const TRemoteDeviceNodeList& list, const std::set<std::string>& localAddresses);

// Whether the entry at index speaks for its node as it comes and goes: any
// node of another machine, and of a node of this machine the entry heard
// first, so a watch tells of it once however many addresses it is heard at.
bool FirstOfItsNode(const TRemoteDeviceNodeList& list, int index, const std::set<std::string>& localAddresses);

}  // namespace lumaren::ctl
