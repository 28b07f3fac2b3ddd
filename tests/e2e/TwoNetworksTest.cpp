// The node on two networks, as on a machine with a stage network beside the
// office one: namespaces of the test's own, the node's joined by one veth
// pair to "office" (where its default route goes) and by another to
// "stage". 255.255.255.255 leaves by the default route only, so whatever a
// controller on the stage network hears comes from the copies for that
// network.

#include <QColor>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "protocol/uAnnouncementCopies.h"
#include "support/node/TNetworks.h"
#include "support/node/TNodeFixture.h"
#include "support/node/TScreenFrames.h"
#include "support/qt/TCtlProcess.h"

namespace lumaren::test {
namespace {

const char* const CON_OfficeNode = "10.81.1.2";
const char* const CON_StageNode = "10.81.2.2";

class TwoNetworks : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const TNetns* netns : {&NodeNet, &Office, &Stage}) ASSERT_TRUE(netns->Ready()) << "cannot make a namespace";
    ASSERT_TRUE(Link(NodeNet, "office0", std::string(CON_OfficeNode) + "/24", Office, "office1", "10.81.1.1/24"));
    ASSERT_TRUE(Link(NodeNet, "stage0", std::string(CON_StageNode) + "/24", Stage, "stage1", "10.81.2.1/24"));
    ASSERT_TRUE(NodeNet.Run("ip route add default via 10.81.1.1 dev office0"));
    {
      const TInNetns in(Office);
      ASSERT_TRUE(in.Entered());
      OfficeController = std::make_unique<TController>(0, TSenders::Any);
    }
    ASSERT_TRUE(OfficeController->Bound());
    {
      const TInNetns in(Stage);
      ASSERT_TRUE(in.Entered());
      StageController = std::make_unique<TController>(OfficeController->DiscoveryPort(), TSenders::Any);
    }
    ASSERT_TRUE(StageController->Bound());
  }

  void StartNode() {
    TNodePreferences prefs;
    prefs.DiscoveryPort = OfficeController->DiscoveryPort();
    prefs.NodeName = "Lobby";
    Node.WritePreferences(prefs);
    const TInNetns in(NodeNet);
    ASSERT_TRUE(in.Entered());
    Node.Start(true);
  }

  TCtlResult CtlOn(const TNetns& netns, std::vector<std::string> args) {
    args.push_back("--port");
    args.push_back(std::to_string(OfficeController->DiscoveryPort()));
    const TInNetns in(netns);
    if (!in.Entered()) return {};
    return RunCtl(args);
  }

  TNetns NodeNet;
  TNetns Office;
  TNetns Stage;
  std::unique_ptr<TController> OfficeController;
  std::unique_ptr<TController> StageController;
  TNodeProcess Node;
};

// The announcements a controller heard from one address.
std::vector<TAnnouncement> From(const TController& controller, const char* address) {
  std::vector<TAnnouncement> from;
  for (const auto& a : controller.Announcements()) {
    if (a.Sender == QHostAddress(address)) from.push_back(a);
  }
  return from;
}

TEST_F(TwoNetworks, EachNetworkHearsTheNodeAtItsOwnAddressAndReachesIt) {
  ASSERT_NO_FATAL_FAILURE(StartNode());
  ASSERT_TRUE(StageController->WaitForAnnouncements(1, CON_StartTimeout)) << "nothing reached the stage network";
  const std::size_t officeFirst = OfficeController->Announcements().size();
  const std::size_t stageFirst = StageController->Announcements().size();
  // Four heartbeats of 1000 ms.
  StageController->CollectFor(4000ms);

  // Stage: every heartbeat, as a copy to the stage network's broadcast address.
  const auto stage = From(*StageController, CON_StageNode);
  ASSERT_EQ(stage.size(), StageController->Announcements().size()) << "a datagram from another address";
  const std::size_t stageHeard = stage.size() - stageFirst;
  EXPECT_GE(stageHeard, 3u);
  EXPECT_LE(stageHeard, 5u);
  for (const auto& a : stage) {
    EXPECT_EQ(a.NodeName, "Lobby");
    EXPECT_EQ(a.SenderPort, stage.front().SenderPort);
    EXPECT_EQ(a.Destination, QHostAddress("10.81.2.255"));
  }

  // Office: the limited broadcast and its copy, at most two per heartbeat.
  const auto office = From(*OfficeController, CON_OfficeNode);
  ASSERT_EQ(office.size(), OfficeController->Announcements().size()) << "a datagram from another address";
  const std::size_t officeHeard = office.size() - officeFirst;
  EXPECT_GE(officeHeard, stageHeard);
  EXPECT_LE(officeHeard, 2 * stageHeard + 2);
  const auto to = [&office](const char* destination) {
    return std::count_if(office.begin(), office.end(),
                         [&](const TAnnouncement& a) { return a.Destination == QHostAddress(destination); });
  };
  EXPECT_GT(to("255.255.255.255"), 0);
  EXPECT_GT(to("10.81.1.255"), 0);
  for (const auto& a : office) EXPECT_EQ(a.SenderPort, stage.front().SenderPort) << "one socket sends them all";

  // Each controller's list holds the node once, at its address on that network.
  for (const auto& [netns, address] :
       {std::pair<const TNetns*, const char*>{&Stage, CON_StageNode}, {&Office, CON_OfficeNode}}) {
    SCOPED_TRACE(address);
    const TCtlResult found = CtlOn(*netns, {"discover", "--json", "--timeout", "2500"});
    ASSERT_EQ(found.ExitCode, 0) << found.Err;
    EXPECT_EQ(found.Out, "{\"name\":\"Lobby\",\"group\":3,\"address\":\"" + std::string(address) +
                             "\",\"port\":" + std::to_string(stage.front().SenderPort) +
                             ",\"application\":\"Lumaren\",\"version\":\"1.0.4.0\",\"device\":\"Display\","
                             "\"online\":true}\n");
  }

  // The stage controller finds the node by name and its text is shown.
  const TScreenFrames frames(Node.WorkDir());
  const int before = frames.Count();
  const TCtlResult sent = CtlOn(Stage, {"send", "--to", "Lobby", "--bg", "000080", "Stage|one"});
  ASSERT_EQ(sent.ExitCode, 0) << sent.Err;
  EXPECT_EQ(sent.Out, "Sent display data to Lobby at " + std::string(CON_StageNode) + ":" +
                          std::to_string(stage.front().SenderPort) + "\n");
  EXPECT_TRUE(Node.WaitForLogEntry(
      [](const TLogEntry& e) { return e.Text.rfind("Display data message received from ", 0) == 0; },
      CON_EventTimeout));
  const auto shown = frames.WaitForFrame(
      before, [](const QImage& frame) { return frame.pixelColor(1, 1) == QColor(0, 0, 0x80); }, CON_EventTimeout);
  EXPECT_TRUE(shown.has_value()) << "the stage controller's content never showed";

  // A command straight back to where the stage copy came from.
  ASSERT_TRUE(StageController->SendToNode(MessageXml(CON_Acknowledge)));
  EXPECT_TRUE(Node.WaitForLogEntry("Session", "Acknowledge message received from Undefined", CON_EventTimeout));
  ASSERT_TRUE(StageController->SendToNode(MessageXml(CON_Shutdown)));
  EXPECT_EQ(Node.WaitForExit(CON_ExitTimeout), 0);
}

// Stage networks often have no gateway. Without a default route
// 255.255.255.255 has no way out, but the copies have: the node stays on its
// port, so controllers keep one entry for it and its address stays valid.
TEST_F(TwoNetworks, WithoutADefaultRouteTheCopiesGoOnFromTheSamePort) {
  ASSERT_TRUE(NodeNet.Run("ip route del default"));
  ASSERT_NO_FATAL_FAILURE(StartNode());
  ASSERT_TRUE(StageController->WaitForAnnouncements(1, CON_StartTimeout)) << "nothing reached the stage network";
  StageController->CollectFor(3000ms);
  const auto stage = From(*StageController, CON_StageNode);
  ASSERT_GE(stage.size(), 3u);
  for (const auto& a : stage) EXPECT_EQ(a.SenderPort, stage.front().SenderPort) << "the node moved to a new port";
  const auto office = From(*OfficeController, CON_OfficeNode);
  ASSERT_FALSE(office.empty());
  for (const auto& a : office) {
    EXPECT_EQ(a.Destination, QHostAddress("10.81.1.255"));
    EXPECT_EQ(a.SenderPort, stage.front().SenderPort);
  }
  ASSERT_TRUE(StageController->SendToNode(MessageXml(CON_Shutdown)));
  EXPECT_EQ(Node.WaitForExit(CON_ExitTimeout), 0);
}

// A cable plugged in, a cable pulled: the node follows within the adapter
// list's refresh, and a network that is gone costs at most one log entry and
// nothing else.
TEST_F(TwoNetworks, NetworksComingAndGoingAreFollowed) {
  ASSERT_TRUE(NodeNet.Run("ip link set stage0 down"));
  ASSERT_NO_FATAL_FAILURE(StartNode());
  ASSERT_TRUE(OfficeController->WaitForAnnouncements(1, CON_StartTimeout)) << "nothing reached the office network";
  StageController->CollectFor(1500ms);
  ASSERT_TRUE(StageController->Announcements().empty()) << "heard on a network that is down";

  ASSERT_TRUE(NodeNet.Run("ip link set stage0 up"));
  const auto plugged = std::chrono::steady_clock::now();
  ASSERT_TRUE(StageController->WaitForAnnouncements(1, std::chrono::milliseconds(CON_AdapterRefreshInterval) + 3s))
      << "the new network was not followed";
  std::printf("stage network heard %lld ms after it came up\n",
              static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                         std::chrono::steady_clock::now() - plugged)
                                         .count()));
  const int port = StageController->Announcements().front().SenderPort;

  ASSERT_TRUE(NodeNet.Run("ip link set stage0 down"));
  const std::size_t officeBefore = From(*OfficeController, CON_OfficeNode).size();
  OfficeController->CollectFor(std::chrono::milliseconds(CON_AdapterRefreshInterval) + 2s);
  const auto office = From(*OfficeController, CON_OfficeNode);
  EXPECT_GE(office.size() - officeBefore, 2 * 6u) << "the office network lost announcements";
  for (std::size_t i = officeBefore; i < office.size(); ++i) EXPECT_EQ(office[i].SenderPort, port);
  int copyErrors = 0;
  for (const TLogEntry& e : Node.LogEntries()) {
    if (e.Title == "Error" && e.Text.rfind("Announcement copy to stage0", 0) == 0) ++copyErrors;
  }
  EXPECT_LE(copyErrors, 1);

  ASSERT_TRUE(OfficeController->SendToNode(MessageXml(CON_Shutdown)));
  EXPECT_EQ(Node.WaitForExit(CON_ExitTimeout), 0);
}

}  // namespace
}  // namespace lumaren::test
