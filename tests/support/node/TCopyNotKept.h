#pragma once
// What a node does when the copy of a datagram (UDPRead.xml in its state
// folder) cannot be kept: every datagram is applied all the same, and the
// log has one error entry naming the file and the reason, not one per
// datagram. Shared by the cases a test can set up anywhere (a folder, a
// link, a FIFO where the file should be) and the one that needs a mount (a
// read-only state folder).

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <string>

#include "display/uLastMessageFile.h"
#include "support/node/TNodeFixture.h"

namespace lumaren::test {

inline std::string SavedNodeName(const std::filesystem::path& file) {
  pugi::xml_document doc;
  if (!doc.load_file(file.c_str())) return "(not readable)";
  return doc.child("Settings").child("Options").child("NodeName").text().as_string("(missing)");
}

// The node runs and has announced to controller, under the name "Lobby".
// Ends the node by a Shutdown message, which must be applied too.
inline void ExpectEveryDatagramAppliedWithoutCopy(TController& controller, TNodeProcess& node,
                                                  const std::string& reason) {
  const char* const readError = "XML message read error";
  const std::string datagrams[][2] = {
      {MessageXml(CON_Acknowledge), "Acknowledge message received from Undefined"},
      {MessageXml(CON_ParamsSet, R"(<Node Name="Renamed" Group="9"/>)"), "Params Set message received from Undefined"},
      {MessageXml(CON_DisplayData, R"(<Display><Line Centre="Boarding"/></Display>)"),
       "Display data message received from Undefined"},
  };
  for (const auto& [datagram, session] : datagrams) {
    SCOPED_TRACE(datagram);
    ASSERT_TRUE(controller.SendToNode(datagram));
    EXPECT_TRUE(node.WaitForLogEntry("Session", session, CON_EventTimeout)) << "not applied";
  }
  EXPECT_EQ(node.CountLogEntries("Error", readError), 0);
  int copyErrors = 0;
  for (const TLogEntry& entry : node.LogEntries()) {
    if (entry.Title != "Error") continue;
    ++copyErrors;
    EXPECT_EQ(entry.Text.rfind(CON_CopyNotKept, 0), 0u) << entry.Text;
    EXPECT_NE(entry.Text.find(node.LastMessageFile().string()), std::string::npos) << entry.Text;
    EXPECT_NE(entry.Text.find(reason), std::string::npos) << entry.Text;
  }
  EXPECT_EQ(copyErrors, 1) << "once per cause";

  // The rename reaches the network.
  const std::size_t seen = controller.Announcements().size();
  ASSERT_TRUE(controller.WaitForAnnouncements(seen + 2, 4s)) << "the node stopped announcing";
  EXPECT_EQ(controller.Announcements().back().NodeName, "Renamed");

  ASSERT_TRUE(controller.SendToNode(MessageXml(CON_Shutdown)));
  ASSERT_EQ(node.WaitForExit(CON_ExitTimeout), 0) << "the Shutdown was not applied";
  EXPECT_EQ(SavedNodeName(node.PreferencesFile()), "Renamed");
}

}  // namespace lumaren::test
