// The copies of the announcement for the node's other networks: which
// adapters get one and at which address, how the adapter list is kept
// fresh, and how failures stay on their adapter. Over a fake server and a
// clock moved by hand.

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "protocol/uAnnouncementCopies.h"
#include "protocol/uDeviceNode.h"
#include "support/TFakeUDPServer.h"
#include "support/TLogCapture.h"
#include "support/TManualClock.h"

namespace lumaren {
namespace {

using platform::TAdapterInfo;
using test::TFakeUDPServer;
using test::TLogCapture;
using test::TManualClock;

// Every adapter made here is up, supports broadcast and has a hardware address; each test changes
// one field to rule one out.
TAdapterInfo Adapter(const std::string& name, const std::string& ip, const std::string& mask) {
  TAdapterInfo info;
  info.Name = name;
  info.Description = "Ethernet " + name;
  info.IPv4 = ip;
  info.IPv4Mask = mask;
  info.HardwareAddress = {0x02, 0x00, 0x0A, 0x00, 0x00, 0x01};
  info.IsUp = true;
  info.BroadcastSupport = true;
  return info;
}

TEST(DirectedBroadcastAddress, OfAddressAndMask) {
  struct Case {
    const char* ip;
    const char* mask;
    const char* expected;
  };
  const Case cases[] = {
      {"10.1.2.7", "255.255.255.0", "10.1.2.255"},
      {"172.16.5.4", "255.255.0.0", "172.16.255.255"},
      {"192.168.1.129", "255.255.255.128", "192.168.1.255"},
      {"192.168.1.5", "255.255.255.252", "192.168.1.7"},  // /30, the smallest with one
      {"10.0.0.1", "255.0.0.0", "10.255.255.255"},
      {"10.0.0.1", "255.255.255.254", ""},  // /31 point-to-point
      {"10.0.0.1", "255.255.255.255", ""},  // /32
      {"10.0.0.1", "0.0.0.0", ""},          // no network
      {"10.0.0.1", "255.0.255.0", ""},      // not contiguous
      {"10.0.0.1", "", ""},                 // mask unknown
      {"", "255.255.255.0", ""},
      {"10.0.0", "255.255.255.0", ""},
      {"10.0.0.256", "255.255.255.0", ""},
      {"10.0.0.1 ", "255.255.255.0", ""},
      {"10.0.0.1.", "255.255.255.0", ""},
      {"10..0.1", "255.255.255.0", ""},
      {"1000.0.0.1", "255.255.255.0", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.ip) + " / " + c.mask);
    EXPECT_EQ(DirectedBroadcastAddress(c.ip, c.mask), c.expected);
  }
}

TEST(CopyTargets, OnlyAdaptersThatCanCarryABroadcastEachNetworkOnce) {
  TAdapterInfo loopback = Adapter("lo", "127.0.0.1", "255.0.0.0");
  loopback.IsLoopback = true;
  loopback.HardwareAddress.clear();
  TAdapterInfo down = Adapter("lan2", "10.3.0.2", "255.255.255.0");
  down.IsUp = false;
  TAdapterInfo tunnel = Adapter("ppp0", "10.4.0.2", "255.255.255.0");
  tunnel.BroadcastSupport = false;
  const std::vector<TAdapterInfo> adapters = {
      loopback,
      Adapter("lan0", "10.1.0.2", "255.255.255.0"),
      down,
      tunnel,
      Adapter("cable", "", ""),                           // disconnected: no address
      Adapter("lan3", "10.5.0.2", ""),                    // no mask known
      Adapter("lan1", "10.2.0.2", "255.255.0.0"),
      Adapter("lan0b", "10.1.0.3", "255.255.255.0"),      // the network of lan0 again
      Adapter("p2p", "10.6.0.1", "255.255.255.254"),      // no broadcast address
  };
  // Only lan0 and lan1 remain. Loopback, down, no broadcast support, no address, no mask and /31
  // are dropped. lan0b has the same broadcast address as lan0, so only the first adapter of that
  // network is kept, in list order.
  EXPECT_EQ(CopyTargets(adapters),
            (std::vector<TCopyTarget>{{"lan0", "10.1.0.255"}, {"lan1", "10.2.255.255"}}));
  // No adapters give no targets, and nothing is thrown.
  EXPECT_TRUE(CopyTargets({}).empty());
}

// A source whose adapters the test changes, counting how often it is read.
class AnnouncementCopies : public ::testing::Test {
 protected:
  // The fake server is active before any send, as a running node's would be.
  void SetUp() override {
    Server.SetActive(true);
    Adapters = {Adapter("lan0", "10.1.0.2", "255.255.255.0"), Adapter("wlan0", "192.168.7.20", "255.255.255.0")};
  }

  // The source counts every read and throws EAdapterSourceError while SourceError is set. The time
  // comes from the manual clock, so the test decides when the refresh interval has passed.
  std::unique_ptr<TAnnouncementCopies> MakeCopies() {
    return std::make_unique<TAnnouncementCopies>(
        [this] {
          ++Reads;
          if (!SourceError.empty()) throw platform::EAdapterSourceError(SourceError);
          return Adapters;
        },
        [this] { return Clock.Now(); });
  }

  std::vector<std::string> Hosts() const {
    std::vector<std::string> hosts;
    for (const auto& sent : Server.Sent) hosts.push_back(sent.Host);
    return hosts;
  }

  TLogCapture Log;
  TManualClock Clock;
  TFakeUDPServer Server;
  std::vector<TAdapterInfo> Adapters;
  std::string SourceError;
  int Reads = 0;
};

TEST_F(AnnouncementCopies, AdaptersAreReadAgainAtMostEveryRefreshInterval) {
  const auto copies = MakeCopies();
  // Send returns the number of copies that went out: one per target. The first Send reads the
  // source.
  EXPECT_EQ(copies->Send(Server, "a", 1965), 2);
  EXPECT_EQ(Reads, 1);
  EXPECT_EQ(Hosts(), (std::vector<std::string>{"10.1.0.255", "192.168.7.255"}));

  // Wi-Fi gone, a cable in; not seen before the interval has passed.
  Adapters = {Adapter("lan0", "10.1.0.2", "255.255.255.0"), Adapter("lan1", "10.9.0.4", "255.255.0.0")};
  // One millisecond short of the interval, the cached list is used, so the changed adapters are
  // not seen yet.
  Clock.Advance(CON_AdapterRefreshInterval - 1);
  Server.Sent.clear();
  copies->Send(Server, "b", 1965);
  EXPECT_EQ(Reads, 1);
  EXPECT_EQ(Hosts(), (std::vector<std::string>{"10.1.0.255", "192.168.7.255"}));

  // At exactly the interval the source is read again, so a refresh happens once elapsed time
  // reaches the interval.
  Clock.Advance(1);
  Server.Sent.clear();
  copies->Send(Server, "c", 1965);
  EXPECT_EQ(Reads, 2);
  EXPECT_EQ(Hosts(), (std::vector<std::string>{"10.1.0.255", "10.9.255.255"}));
  for (const auto& sent : Server.Sent) {
    EXPECT_EQ(sent.Text, "c");
    EXPECT_EQ(sent.Port, 1965);
  }
  EXPECT_TRUE(Log.Errors().empty());
}

TEST_F(AnnouncementCopies, AFailingSourceKeepsTheLastTargetsAndIsLoggedOncePerCause) {
  const auto copies = MakeCopies();
  copies->Send(Server, "a", 1965);
  // Set after one good read, so there are cached targets to fall back on.
  SourceError = "cannot list the network adapters: Too many open files";
  for (int i = 0; i < 3; ++i) {
    Clock.Advance(CON_AdapterRefreshInterval);
    Server.Sent.clear();
    // Each failed read still sends to both cached targets.
    EXPECT_EQ(copies->Send(Server, "a", 1965), 2);
  }
  // One good read plus three failed ones: a failed read is retried at the next interval, not on
  // every Send.
  EXPECT_EQ(Reads, 4);
  EXPECT_EQ(Hosts(), (std::vector<std::string>{"10.1.0.255", "192.168.7.255"}));
  SourceError = "cannot list the network adapters: Cannot allocate memory";
  Clock.Advance(CON_AdapterRefreshInterval);
  copies->Send(Server, "a", 1965);
  // The same message three times is logged once; a new message is logged again.
  EXPECT_EQ(Log.Errors(),
            (std::vector<std::string>{
                "Announcement copies: cannot list the adapters: cannot list the network adapters: Too many open files",
                "Announcement copies: cannot list the adapters: cannot list the network adapters: Cannot allocate "
                "memory"}));
}

TEST_F(AnnouncementCopies, AFailedSendStaysOnItsAdapterAndIsLoggedOncePerAdapterAndCause) {
  // Three adapters, so that one can fail while the others still send.
  Adapters.push_back(Adapter("lan1", "10.2.0.2", "255.255.255.0"));
  const auto copies = MakeCopies();
  // The fake fails every send to this host with this text.
  Server.FailingHosts["192.168.7.255"] = "Network is unreachable";
  for (int i = 0; i < 5; ++i) {
    Server.Sent.clear();
    // The wlan0 copy fails every time; Send counts only the two that went out.
    EXPECT_EQ(copies->Send(Server, "a", 1965), 2);
    EXPECT_EQ(Hosts(), (std::vector<std::string>{"10.1.0.255", "10.2.0.255"}));
  }
  // Another cause on the same adapter, and the same cause on another one.
  Server.FailingHosts["192.168.7.255"] = "No buffer space available";
  Server.FailingHosts["10.2.0.255"] = "Network is unreachable";
  // Now both wlan0 and lan1 fail, leaving only lan0.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(copies->Send(Server, "a", 1965), 1);
  // Each adapter and cause pair is logged once, in the order first seen; repeats across the loops
  // stay silent.
  EXPECT_EQ(Log.Errors(), (std::vector<std::string>{
                              "Announcement copy to wlan0 (192.168.7.255): Network is unreachable",
                              "Announcement copy to wlan0 (192.168.7.255): No buffer space available",
                              "Announcement copy to lan1 (10.2.0.255): Network is unreachable",
                          }));
  // Failed sends do not stop the server.
  EXPECT_TRUE(Server.Active());
}

// The node's announcement with copies: the same datagram everywhere, from
// the listening socket, and a failed limited broadcast restarts the server
// only when no copy left either.
class AnnounceWithCopies : public ::testing::Test {
 protected:
  void SetUp() override {
    // The module builds its server through this factory; UDPServer is then cast back to the fake
    // so the test can inspect it.
    DeviceNodeModuleStart([] { return std::make_unique<TFakeUDPServer>(); }, Clock.Factory());
    Udp = static_cast<TFakeUDPServer*>(UDPServer.get());
    Udp->AddBinding("", 0);
    Udp->SetActive(true);
    Node.SetDeviceType(TDeviceType::dtDisplay);
    Node.NodeName = "Lobby";
    // The copies read the fixture's Adapters and the manual clock, so a test can empty the list
    // and move time.
    Node.Copies = std::make_unique<TAnnouncementCopies>(
        [this] { return Adapters; }, [this] { return Clock.Now(); });
  }
  void TearDown() override { DeviceNodeModuleEnd(); }

  TLogCapture Log;
  TManualClock Clock;
  TFakeUDPServer* Udp = nullptr;
  TLocalDeviceNode Node;
  std::vector<TAdapterInfo> Adapters{Adapter("lan0", "10.1.0.2", "255.255.255.0"),
                                     Adapter("lan1", "10.2.0.2", "255.255.255.0")};
};

TEST_F(AnnounceWithCopies, EveryNetworkGetsTheSameAnnouncementOnce) {
  Node.Refresh = true;
  Node.Announce(1965);
  ASSERT_EQ(Udp->Broadcasts.size(), 1u);
  ASSERT_EQ(Udp->Sent.size(), 2u);
  EXPECT_NE(Udp->Broadcasts[0].Text.find("Refresh=\"-1\""), std::string::npos);
  for (const auto& sent : Udp->Sent) {
    EXPECT_EQ(sent.Text, Udp->Broadcasts[0].Text);
    EXPECT_EQ(sent.Port, 1965);
  }
  EXPECT_EQ(Udp->Sent[0].Host, "10.1.0.255");
  EXPECT_EQ(Udp->Sent[1].Host, "10.2.0.255");
  // The flag went out once, in all copies of that one announcement.
  Node.Announce(1965);
  ASSERT_EQ(Udp->Sent.size(), 4u);
  // The second announcement carries no Refresh, so the flag was cleared after the first
  // announcement and its copies.
  EXPECT_EQ(Udp->Sent[2].Text.find("Refresh"), std::string::npos);
}

TEST_F(AnnounceWithCopies, AFailedBroadcastRestartsTheServerOnlyWhenNoCopyLeft) {
  struct Case {
    const char* what;
    std::vector<std::string> failingCopies;
    bool noAdapters;
    bool restarted;
  };
  const Case cases[] = {
      // No default route: the socket is fine, only 255.255.255.255 has no way out.
      {"one copy left", {"10.1.0.255"}, false, false},
      {"every copy left", {}, false, false},
      {"no copy left", {"10.1.0.255", "10.2.0.255"}, false, true},
      {"no adapter to copy to", {}, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Udp->FailingHosts.clear();
    for (const auto& host : c.failingCopies) Udp->FailingHosts[host] = "Network is unreachable";
    if (c.noAdapters) {
      Adapters.clear();
      // Moving the clock a whole interval makes the copies read the now empty adapter list.
      Clock.Advance(CON_AdapterRefreshInterval);
    }
    const int port = Udp->CurrentPort();
    const int starts = Udp->StartCount;
    // Only the limited broadcast fails. A restart shows up as one more start on a different port.
    Udp->FailNextBroadcast();
    Node.Announce(1965);
    // Whether or not it was restarted, the server is active afterwards.
    EXPECT_TRUE(Udp->Active());
    EXPECT_EQ(Udp->StartCount, starts + (c.restarted ? 1 : 0));
    EXPECT_EQ(Udp->CurrentPort() != port, c.restarted);
  }
}

}  // namespace
}  // namespace lumaren
