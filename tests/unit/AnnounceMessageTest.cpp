// The announcement's writer and reader, without a socket: what the writer
// builds the reader gives back, and the reader's defaults for what a sender
// left out.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "protocol/uAnnounce.h"
#include "protocol/uXMLHelpers.h"

namespace lumaren {

// For readable failures; found by the test framework through the type's namespace.
static void PrintTo(const TNodeAnnouncement& a, std::ostream* out) {
  *out << "{Refresh " << a.Refresh;
  // The optional parts print only when present, so a failure shows an absent Device as absent
  // rather than as defaults.
  if (a.Device) {
    *out << ", Device {" << static_cast<int>(a.Device->Type) << ", " << testing::PrintToString(a.Device->AppName)
         << ", " << testing::PrintToString(a.Device->AppVersion) << "}";
  }
  if (a.Node) *out << ", Node {" << testing::PrintToString(a.Node->Name) << ", " << a.Node->Group << "}";
  *out << "}";
}

namespace {

// Builds an announcement with both optional parts set; the arguments are moved into place.
TNodeAnnouncement Full(bool refresh, TDeviceType type, std::string appName, std::string appVersion,
                       std::string nodeName, std::int32_t group) {
  TNodeAnnouncement a;
  a.Refresh = refresh;
  a.Device = TAnnouncedDevice{type, std::move(appName), std::move(appVersion)};
  a.Node = TAnnouncedNode{std::move(nodeName), group};
  return a;
}

TEST(AnnounceMessage, WhatIsBuiltReadsBackTheSame) {
  struct Case {
    const char* what;
    TNodeAnnouncement announcement;
  };
  // Edge values the round trip must keep: empty strings, the smallest and largest groups,
  // multi-byte UTF-8 together with XML markup and quote characters, and a CR LF inside a node
  // name.
  const Case cases[] = {
      {"display", Full(false, TDeviceType::dtDisplay, "Lumaren", "1.0.4.0", "Lobby", 3)},
      {"refresh set", Full(true, TDeviceType::dtDisplay, "Lumaren", "1.0.4.0", "Lobby", 3)},
      {"other device types", Full(false, TDeviceType::dtAny, "Tool", "2", "x", 0)},
      {"undefined device type", Full(false, TDeviceType::dtUndefined, "", "", "", 0)},
      {"negative and extreme groups", Full(false, TDeviceType::dtDisplay, "a", "b", "c", INT32_MIN)},
      {"largest group", Full(false, TDeviceType::dtDisplay, "a", "b", "c", INT32_MAX)},
      {"UTF-8 and markup characters", Full(false, TDeviceType::dtDisplay, "L\xC3\xBCmaren <&>", "\"1\" '2'",
                                           "Stage \xE2\x80\x93 left \xF0\x9F\x98\x80", 7)},
      {"line breaks", Full(true, TDeviceType::dtDisplay, "a", "b", "Lobby\r\nEast wing", 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Writer then reader. Equality covers the whole announcement, so the Refresh flag and both
    // optional parts must survive the trip.
    const std::optional<TNodeAnnouncement> read = ParseAnnouncement(AnnouncementMessage(c.announcement));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, c.announcement);
  }
}

TEST(AnnounceMessage, DocumentHoldsMessageDeviceAndNodeInOrder) {
  struct Case {
    const char* what;
    TNodeAnnouncement announcement;
    std::string body;
  };
  TNodeAnnouncement deviceOnly;
  deviceOnly.Device = TAnnouncedDevice{TDeviceType::dtDisplay, "Lumaren", "1.0.4.0"};
  // Refresh is written as "-1" when set and left out when not. Device and Node appear only when
  // present, always in that order after the Message element, whose Type is 1.
  const Case cases[] = {
      {"whole, refresh set", Full(true, TDeviceType::dtDisplay, "Lumaren", "1.0.4.0", "Lobby", 3),
       "  <Message Type=\"1\" Refresh=\"-1\" />\n"
       "  <Device Type=\"2\" Name=\"Lumaren\" Version=\"1.0.4.0\" />\n"
       "  <Node Name=\"Lobby\" Group=\"3\" />\n"},
      {"refresh not set", Full(false, TDeviceType::dtDisplay, "Lumaren", "1.0.4.0", "Lobby", -1),
       "  <Message Type=\"1\" />\n"
       "  <Device Type=\"2\" Name=\"Lumaren\" Version=\"1.0.4.0\" />\n"
       "  <Node Name=\"Lobby\" Group=\"-1\" />\n"},
      {"no parts", TNodeAnnouncement{}, "  <Message Type=\"1\" />\n"},
      {"device alone", deviceOnly,
       "  <Message Type=\"1\" />\n"
       "  <Device Type=\"2\" Name=\"Lumaren\" Version=\"1.0.4.0\" />\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pugi::xml_document doc;
    BuildAnnouncementDocument(doc, c.announcement);
    // The whole text is compared: the XML declaration, the VELOMARK root, two-space indentation
    // and a trailing newline.
    EXPECT_EQ(SaveXMLText(doc), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<VELOMARK>\n" + c.body + "</VELOMARK>\n");
    // For input XML can carry, the sent message is exactly what the document builder saves.
    EXPECT_EQ(AnnouncementMessage(c.announcement), SaveXMLText(doc));
  }
}

// The document builder refuses what the sent message replaces.
TEST(AnnounceMessage, OnlyTheSentMessageReplacesWhatXMLCannotCarry) {
  // Each string holds a byte that XML cannot carry.
  const TNodeAnnouncement a = Full(false, TDeviceType::dtDisplay, "App\x01", "1\xFF", "N\x1B[1m", 0);
  pugi::xml_document doc;
  // The builder throws EXMLError rather than altering the text.
  EXPECT_THROW(BuildAnnouncementDocument(doc, a), EXMLError);
  const std::optional<TNodeAnnouncement> read = ParseAnnouncement(AnnouncementMessage(a));
  ASSERT_TRUE(read.has_value());
  const std::string r = "\xEF\xBF\xBD";
  // Each byte XML cannot carry comes back as the sequence r. Readable bytes after it, such as
  // "[1m", are kept.
  EXPECT_EQ(*read, Full(false, TDeviceType::dtDisplay, "App" + r, "1" + r, "N" + r + "[1m", 0));
}

TEST(AnnounceMessage, AnnouncementOfTakesTheNodesFields) {
  TDeviceNode node;
  node.SetDeviceType(TDeviceType::dtDisplay);
  node.AppName = "Lumaren";
  node.AppVersion = "1.0.4.0";
  node.NodeName = "Lobby";
  node.Group = 3;
  node.IPAddress = "10.77.0.2";  // never announced: the receiver sees the sender
  node.NodePort = 50123;
  node.Refresh = false;  // the caller decides what goes out
  // The refresh argument sets the flag, not node.Refresh. The address and port are not part of the
  // announcement.
  EXPECT_EQ(AnnouncementOf(node, true), Full(true, TDeviceType::dtDisplay, "Lumaren", "1.0.4.0", "Lobby", 3));
}

TEST(AnnounceMessage, ReaderFillsWhatTheSenderLeftOut) {
  struct Case {
    const char* what;
    std::string datagram;
    std::optional<TNodeAnnouncement> expected;
  };
  TNodeAnnouncement nodeOnly;
  nodeOnly.Node = TAnnouncedNode{"Bare", 2};
  TNodeAnnouncement defaults;
  defaults.Device = TAnnouncedDevice{TDeviceType::dtUndefined, "N/A", "N/A"};
  defaults.Node = TAnnouncedNode{"N/A", 0};
  TNodeAnnouncement refreshOnly;
  refreshOnly.Refresh = true;
  TNodeAnnouncement outOfRange;
  outOfRange.Device = TAnnouncedDevice{TDeviceType::dtUndefined, "A", "1"};
  // A missing Device stays absent. An empty Device or Node gets "N/A" texts, group 0 and
  // dtUndefined. Refresh="True" reads as set. A device type outside the enum reads as dtUndefined
  // and keeps the other fields. A Type other than 1, or no Type or no Message at all, gives
  // nullopt. The root's name is not checked, since <X> is read too.
  const Case cases[] = {
      {"no Device", "<X><Message Type=\"1\"/><Node Name=\"Bare\" Group=\"2\"/></X>", nodeOnly},
      {"empty elements", "<X><Message Type=\"1\"/><Device/><Node/></X>", defaults},
      {"refresh alone", "<X><Message Type=\"1\" Refresh=\"True\"/></X>", refreshOnly},
      {"unknown device type", "<X><Message Type=\"1\"/><Device Type=\"7\" Name=\"A\" Version=\"1\"/></X>", outOfRange},
      {"acknowledge", "<VELOMARK><Message Type=\"2\"/></VELOMARK>", std::nullopt},
      {"unknown type", "<VELOMARK><Message Type=\"9\"/><Node Name=\"X\"/></VELOMARK>", std::nullopt},
      {"no type", "<VELOMARK><Message/><Node Name=\"X\"/></VELOMARK>", std::nullopt},
      {"no Message", "<VELOMARK><Device Type=\"2\"/><Node Name=\"X\"/></VELOMARK>", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ParseAnnouncement(c.datagram), c.expected);
  }
}

TEST(AnnounceMessage, ReaderRaisesForBytesThatAreNoDocument) {
  // Empty input, an unclosed root, plain text and a second root element all throw, where a
  // well-formed message of the wrong kind gives nullopt.
  for (const char* bytes : {"", "<X><Message Type=\"1\"/>", "not XML", "<X><Message Type=\"1\"/></X><Y/>"}) {
    SCOPED_TRACE(bytes);
    EXPECT_THROW(ParseAnnouncement(bytes), EXMLError);
  }
}

}  // namespace
}  // namespace lumaren
