/*
 * Converts between a node's announcement record, its XML document and the bytes that travel.
 * AnnouncementOf fills both parts of a record from a node, BuildAnnouncementDocument writes a
 * record through the message helpers, AnnouncementMessage makes the texts XML-safe and fits the
 * node name into one datagram before building, and ParseAnnouncement reads received bytes back
 * into a record, using defaults for missing attributes.
 */
#include "protocol/uAnnounce.h"

#include "protocol/uDatagramText.h"
#include "protocol/uMessage.h"

namespace lumaren {

TNodeAnnouncement AnnouncementOf(const TDeviceNode& node, bool refresh) {
  TNodeAnnouncement announcement;
  announcement.Refresh = refresh;
  announcement.Device = TAnnouncedDevice{node.DeviceType(), node.AppName, node.AppVersion};
  announcement.Node = TAnnouncedNode{node.NodeName, node.Group};
  return announcement;
}

void BuildAnnouncementDocument(pugi::xml_document& doc, const TNodeAnnouncement& announcement) {
  const TXMLNode root = NewMessage(doc, TMessageType::mtAnnounce);
  // "Refresh" goes on the "Message" element inside root and is written only when true, matching
  // the reader's default of false.
  if (announcement.Refresh) AddXMLAtt(FindXMLChild(root, CON_MessageElement), "Refresh", true);
  if (const auto& device = announcement.Device) {
    const TXMLNode element = AddXMLElement(root, "Device");
    AddXMLAtt(element, "Type", static_cast<std::int32_t>(device->Type));
    AddXMLAtt(element, "Name", device->AppName);
    AddXMLAtt(element, "Version", device->AppVersion);
  }
  if (const auto& node = announcement.Node) {
    const TXMLNode element = AddXMLElement(root, "Node");
    AddXMLAtt(element, "Name", node->Name);
    AddXMLAtt(element, "Group", node->Group);
  }
}

std::string AnnouncementMessage(const TNodeAnnouncement& announcement) {
  // Our own strict reader refuses characters XML cannot carry, and so would
  // every other controller's; a name holding one must not hide the node.
  TNodeAnnouncement sent = announcement;
  if (sent.Device) {
    sent.Device->AppName = XMLCarriableText(sent.Device->AppName);
    sent.Device->AppVersion = XMLCarriableText(sent.Device->AppVersion);
  }
  const std::string nodeName = sent.Node ? XMLCarriableText(sent.Node->Name) : std::string();
  // FitDatagram calls build with candidate names; each call writes the name into sent and rebuilds
  // the whole document from scratch.
  const auto build = [&sent](const std::string& name) {
    if (sent.Node) sent.Node->Name = name;
    pugi::xml_document doc;
    BuildAnnouncementDocument(doc, sent);
    return MessageText(doc);
  };
  // Receivers drop longer datagrams, which would make the node invisible.
  return FitDatagram(nodeName, build);
}

std::optional<TNodeAnnouncement> ParseAnnouncement(std::string_view bytes) {
  TReceivedMessage message;
  ReadMessage(bytes, message);
  // Another message type is not an error: it just yields no announcement.
  if (!message.HasMessage() || message.Type != TMessageType::mtAnnounce) return std::nullopt;
  TNodeAnnouncement announcement;
  announcement.Refresh = GetXMLAtt(message.Message, "Refresh", false);
  if (const TXMLNode device = message.Payload("Device")) {
    // A missing "Type" reads as 0 before IntToDeviceType converts it.
    announcement.Device = TAnnouncedDevice{IntToDeviceType(GetXMLAtt(device, "Type", std::int32_t{0})),
                                           GetXMLAtt(device, "Name", "N/A"), GetXMLAtt(device, "Version", "N/A")};
  }
  if (const TXMLNode node = message.Payload("Node")) {
    announcement.Node = TAnnouncedNode{GetXMLAtt(node, "Name", "N/A"), GetXMLAtt(node, "Group", std::int32_t{0})};
  }
  return announcement;
}

}  // namespace lumaren
