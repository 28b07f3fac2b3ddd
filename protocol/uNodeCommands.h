#pragma once
// The messages a controller sends to one node, as plain functions from their
// arguments to the document's text, so they are built and checked without a
// socket. Every one keeps its document within one datagram. The node's
// reading of the parameters message stands beside its writers.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "protocol/uDeviceNode.h"
#include "protocol/uXMLHelpers.h"

namespace lumaren {

class TDisplayLineList;

// A message that does not fit into one datagram and would never reach the node.
class EMessageTooLong : public std::length_error {
 public:
  EMessageTooLong(std::size_t size, std::size_t limit);
  std::size_t Size;   // bytes the document would take
  std::size_t Limit;  // bytes one datagram may carry
};

// Type 2: the node shows "Connected" for a second.
std::string AcknowledgeMessage();
// Type 3: the node's program closes.
std::string ShutdownMessage();
// Type 4 with "Node" "Name" alone. A name too long for one datagram is cut
// to the longest prefix that fits, between whole characters and line breaks.
// A name XML cannot carry raises EXMLError.
std::string SetNameMessage(const std::string& name);
// Type 4 with "Window" "State" alone: 0 normal, 1 minimised, 2 maximised.
std::string SetDisplayStateMessage(TWindowState state);
// Type 6 with the "Display" element of the content. Content that would not
// fit into one datagram raises EMessageTooLong: cutting it would show
// something other than what was asked for. A text XML cannot carry raises
// EXMLError, a negative colour other than clNone std::range_error.
std::string DisplayDataMessage(const TDisplayLineList& content);

// ---- Reading ------------------------------------------------------------

struct TReceivedMessage;

// What a type 4 message asks for. An element the message lacks is empty; an
// attribute the element lacks is empty; an integer attribute that is present
// but does not convert holds the value named beside it.
struct TParamsSet {
  struct TNodeParams {
    std::optional<std::string> Name;  // line breaks decoded
    std::optional<std::int32_t> Group;  // 0
  };
  struct TFontParams {
    std::optional<std::string> Name;
    std::optional<TColor> FontColour;  // white
    std::optional<TColor> BackgroundColour;  // black
  };
  struct TWindowParams {
    std::optional<TWindowState> State;  // normal; any other number too
    std::optional<std::int32_t> Top;     // 0
    std::optional<std::int32_t> Left;    // 0
    std::optional<std::int32_t> Height;  // 100
    std::optional<std::int32_t> Width;   // 100
  };
  std::optional<TNodeParams> Node;
  std::optional<TFontParams> Font;
  std::optional<TWindowParams> Window;
};

// The first "Node", "Font" and "Window" elements among the root's children.
// The font colour is "FontColour", as in the preferences file and the
// "Display" element; "TextColour" is read when "FontColour" is absent.
TParamsSet ReadParamsSet(const TReceivedMessage& message);

}  // namespace lumaren
