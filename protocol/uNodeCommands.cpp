/*
 * Builds the controller's messages to one node as XML text and reads the node's parameters
 * message. Each writer starts a document with NewMessage, adds its payload element and returns
 * MessageText. The name message goes through FitDatagram, which rebuilds the document with shorter
 * names until it fits. Display data is measured after building and raises instead of being cut.
 * ReadParamsSet turns each present element into an engaged optional and each present attribute
 * into a value or its fallback.
 */
#include "protocol/uNodeCommands.h"

#include "display/uDisplayLine.h"
#include "platform/UDPServer.h"
#include "protocol/uDatagramText.h"
#include "protocol/uMessage.h"

namespace lumaren {

namespace {

// What an attribute of a parameters message that is present but does not
// convert gives.
constexpr TColor CON_FontColourUnparsable = 0xFFFFFF;
constexpr TColor CON_BgColourUnparsable = 0;
constexpr std::int32_t CON_PositionUnparsable = 0;
constexpr std::int32_t CON_SizeUnparsable = 100;

// The byte limit DisplayDataMessage checks its finished text against.
constexpr auto CON_DatagramLimit = static_cast<std::size_t>(platform::CON_UDPMaxDatagramSize);

std::string EmptyMessage(TMessageType type) {
  pugi::xml_document doc;
  NewMessage(doc, type);
  return MessageText(doc);
}

bool HasAtt(TXMLNode node, const char* name) { return static_cast<bool>(node.attribute(name)); }

// The integer attribute when the element carries it.
std::optional<std::int32_t> IntAtt(TXMLNode node, const char* name, std::int32_t unparsable) {
  // Absence gives nullopt, so the reader can tell "not asked" from "asked". A present attribute
  // that does not convert gives unparsable through GetXMLAtt.
  if (!HasAtt(node, name)) return std::nullopt;
  return GetXMLAtt(node, name, unparsable);
}

std::optional<std::string> TextAtt(TXMLNode node, const char* name) {
  if (!HasAtt(node, name)) return std::nullopt;
  return GetXMLAtt(node, name, "");
}

}  // namespace

EMessageTooLong::EMessageTooLong(std::size_t size, std::size_t limit)
    : std::length_error("the message takes " + std::to_string(size) + " bytes, more than the " +
                        std::to_string(limit) + " bytes of one datagram"),
      Size(size),
      Limit(limit) {}

std::string AcknowledgeMessage() { return EmptyMessage(TMessageType::mtAcknowledge); }

std::string ShutdownMessage() { return EmptyMessage(TMessageType::mtShutdown); }

std::string SetNameMessage(const std::string& name) {
  // FitDatagram calls this builder once with the whole name and, when that is too long, again for
  // each prefix its bisection tries. It must therefore depend on nothing but its argument.
  return FitDatagram(name, [](const std::string& fitted) {
    pugi::xml_document doc;
    const TXMLNode root = NewMessage(doc, TMessageType::mtParamsSet);
    AddXMLAtt(AddXMLElement(root, "Node"), "Name", fitted);
    return MessageText(doc);
  });
}

std::string SetDisplayStateMessage(TWindowState state) {
  pugi::xml_document doc;
  const TXMLNode root = NewMessage(doc, TMessageType::mtParamsSet);
  // The state travels as its ordinal, 0 to 2.
  AddXMLAtt(AddXMLElement(root, "Window"), "State", static_cast<std::int32_t>(state));
  return MessageText(doc);
}

std::string DisplayDataMessage(const TDisplayLineList& content) {
  pugi::xml_document doc;
  const TXMLNode root = NewMessage(doc, TMessageType::mtDisplayData);
  content.XMLWrite(AddXMLElement(root, "Display"));
  std::string text = MessageText(doc);
  // The size is taken from the finished UTF-8 text, so the markup, the escaping and multi-byte
  // characters all count.
  if (text.size() > CON_DatagramLimit) throw EMessageTooLong(text.size(), CON_DatagramLimit);
  return text;
}

TParamsSet ReadParamsSet(const TReceivedMessage& message) {
  TParamsSet params;
  // An element with no attributes still engages Node, with both fields empty.
  if (const TXMLNode node = message.Payload("Node")) {
    params.Node.emplace();
    params.Node->Name = TextAtt(node, "Name");
    params.Node->Group = IntAtt(node, "Group", 0);
  }
  if (const TXMLNode font = message.Payload("Font")) {
    params.Font.emplace();
    params.Font->Name = TextAtt(font, "Name");
    // With both attributes present, FontColour wins. With neither, FontColour stays empty.
    const char* colourName = HasAtt(font, "FontColour") ? "FontColour" : "TextColour";
    params.Font->FontColour = IntAtt(font, colourName, CON_FontColourUnparsable);
    params.Font->BackgroundColour = IntAtt(font, "BackgroundColour", CON_BgColourUnparsable);
  }
  if (const TXMLNode window = message.Payload("Window")) {
    params.Window.emplace();
    // An absent State stays empty. An out-of-range number, or an unconvertible one (fallback 0),
    // becomes wsNormal through IntToWindowState.
    if (const auto state = IntAtt(window, "State", 0)) params.Window->State = IntToWindowState(*state);
    params.Window->Top = IntAtt(window, "Top", CON_PositionUnparsable);
    params.Window->Left = IntAtt(window, "Left", CON_PositionUnparsable);
    params.Window->Height = IntAtt(window, "Height", CON_SizeUnparsable);
    params.Window->Width = IntAtt(window, "Width", CON_SizeUnparsable);
  }
  return params;
}

}  // namespace lumaren
