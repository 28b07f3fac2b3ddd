#pragma once
// The announcement (message type 1), the one message a node broadcasts:
// building its document and reading one back into a record are plain
// functions over a document and bytes, side by side, so the writer and the
// reader cannot drift apart and both are tested without a socket.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <pugixml.hpp>

#include "protocol/uDeviceNode.h"

namespace lumaren {

// The "Device" element: what runs the node.
struct TAnnouncedDevice {
  TDeviceType Type = TDeviceType::dtUndefined;
  std::string AppName;
  std::string AppVersion;
  bool operator==(const TAnnouncedDevice& other) const {
    return Type == other.Type && AppName == other.AppName && AppVersion == other.AppVersion;
  }
};

// The "Node" element: the name and group people gave the node.
struct TAnnouncedNode {
  std::string Name;
  std::int32_t Group = 0;
  bool operator==(const TAnnouncedNode& other) const { return Name == other.Name && Group == other.Group; }
};

// One announcement. A part an announcement leaves out leaves what a
// controller knew of the node as it was, so both parts are optional.
struct TNodeAnnouncement {
  // The node's parameters changed since its last announcement.
  bool Refresh = false;
  std::optional<TAnnouncedDevice> Device;
  std::optional<TAnnouncedNode> Node;
  bool operator==(const TNodeAnnouncement& other) const {
    return Refresh == other.Refresh && Device == other.Device && Node == other.Node;
  }
};

// What node announces of itself: both parts, from its fields.
TNodeAnnouncement AnnouncementOf(const TDeviceNode& node, bool refresh);

// Starts doc afresh as the announcement: "Message" with "Type" 1 (and
// "Refresh" only when set), then "Device" and "Node" when present, in that
// order. Raises EXMLError for a text XML cannot carry.
void BuildAnnouncementDocument(pugi::xml_document& doc, const TNodeAnnouncement& announcement);

// The announcement's text as it is sent. Texts XML cannot carry are
// replaced (U+FFFD), so a name holding one does not hide the node from
// strict readers; a name too long for one datagram is shortened to the
// longest part that fits, since receivers drop longer datagrams.
std::string AnnouncementMessage(const TNodeAnnouncement& announcement);

// Reads a received datagram. Nothing when it is well-formed but not an
// announcement (no envelope, another type). Missing attributes read as the
// protocol's defaults: "N/A" for texts, 0 for numbers and the device type,
// false for "Refresh". Raises EXMLError when the bytes are not a well-formed
// document.
std::optional<TNodeAnnouncement> ParseAnnouncement(std::string_view bytes);

}  // namespace lumaren
