// The Winsock UDP server inside the test namespace (scripts/netns.sh), where
// 255.255.255.255 is routed to loopback.

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "platform/win/WinUDPServer.h"
#include "win/TMessagePump.h"

namespace lumaren {
namespace {

using namespace std::chrono_literals;

// Checks the Winsock UDP server's rules on the message loop. TListener binds one address (loopback
// and a system-chosen port by default), records each datagram and the thread that read it, and
// goes active in its constructor. WaitFor pumps the loop until enough datagrams have arrived or
// the limit passes. Senders are TListeners too, so every datagram leaves from a bound, active
// socket with a known port. The tests assert only what arrives and the state a server ends in,
// never timings.
struct TListener {
  std::unique_ptr<platform::TUDPServer> Server = platform::CreateWinUDPServer();
  std::vector<platform::TUDPDatagram> Received;
  std::thread::id ReadThread;

  explicit TListener(const std::string& ip = "127.0.0.1", int port = 0) {
    Server->AddBinding(ip, port);
    Server->SetOnRead([this](const platform::TUDPDatagram& datagram) {
      ReadThread = std::this_thread::get_id();
      Received.push_back(datagram);
    });
    Server->SetActive(true);
  }

  bool WaitFor(std::size_t count, std::chrono::milliseconds limit = 5s) {
    return test::PumpUntil([&] { return Received.size() >= count; }, limit);
  }
};

TEST(WinUDPServer, PortZeroGetsAPortThatStaysThroughStopAndStart) {
  TListener listener;
  const int port = listener.Server->CurrentPort();
  EXPECT_GT(port, 0);
  // Port 0 is resolved at the start and written back into the binding, so Binding(0) reports the
  // real port as well.
  EXPECT_EQ(listener.Server->Binding(0).Port, port);
  listener.Server->SetActive(false);
  EXPECT_FALSE(listener.Server->Active());
  // A stop keeps the chosen port, and the restart below binds that same port again instead of
  // asking for a new one.
  EXPECT_EQ(listener.Server->CurrentPort(), port);
  listener.Server->SetActive(true);
  EXPECT_EQ(listener.Server->CurrentPort(), port);
}

TEST(WinUDPServer, DatagramsReachTheReadEventOnTheMainThreadWithTheSender) {
  TListener listener;
  TListener sender;
  sender.Server->Send("hello", "127.0.0.1", listener.Server->CurrentPort());
  ASSERT_TRUE(listener.WaitFor(1));
  EXPECT_EQ(listener.ReadThread, std::this_thread::get_id());
  EXPECT_EQ(listener.Received[0].Data, "hello");
  EXPECT_EQ(listener.Received[0].PeerIP, "127.0.0.1");
  // What a server sends carries its listening port.
  EXPECT_EQ(listener.Received[0].PeerPort, sender.Server->CurrentPort());
}

// Each row: a datagram size and whether it reaches the read event. A marker
// datagram after each tells that the row's one had its chance.
TEST(WinUDPServer, DatagramsLongerThanTheLimitAreDropped) {
  const struct {
    std::size_t size;
    bool delivered;
  } cases[] = {
      {0, true},
      {platform::CON_UDPMaxDatagramSize, true},
      {platform::CON_UDPMaxDatagramSize + 1, false},
      {60000, false},
  };
  TListener listener;
  TListener sender;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    listener.Received.clear();
    // The marker goes from the same socket to the same loopback port right after this one. Once
    // the marker is in, the row's datagram has either arrived before it or been dropped.
    sender.Server->Send(std::string(c.size, 'x'), "127.0.0.1", listener.Server->CurrentPort());
    sender.Server->Send("marker", "127.0.0.1", listener.Server->CurrentPort());
    ASSERT_TRUE(test::PumpUntil(
        [&] { return !listener.Received.empty() && listener.Received.back().Data == "marker"; }, 5s));
    // Two entries are the row's datagram and the marker; one entry is the marker alone. The 0-byte
    // row shows that an empty datagram is still delivered.
    ASSERT_EQ(listener.Received.size(), c.delivered ? 2u : 1u);
    if (c.delivered) {
      EXPECT_EQ(listener.Received[0].Data.size(), c.size);
    }
  }
}

TEST(WinUDPServer, BroadcastReachesEveryListenerOnThePort) {
  TListener first("", 0);
  const int port = first.Server->CurrentPort();
  // Address reuse is set here between a stop and a start, and the restart keeps the port that the
  // first start chose.
  first.Server->SetActive(false);
  first.Server->SetReuseAddress(true);
  first.Server->SetActive(true);
  TListener sender;
  sender.Server->Broadcast("everyone", port);
  ASSERT_TRUE(first.WaitFor(1));
  EXPECT_EQ(first.Received[0].Data, "everyone");
}

// The announcement's copy for one network: sent to the network's broadcast
// address (lan0's 10.77.0.0/24 here) from the socket that listens on every
// address, it arrives from that socket's port.
TEST(WinUDPServer, ASendToANetworksBroadcastAddressLeavesFromTheListeningPort) {
  TListener receiver("", 0);
  TListener node("", 0);
  // The sending socket listens on every address, yet the PeerPort check below requires its copy to
  // carry its listening port.
  node.Server->Send("copy", "10.77.0.255", receiver.Server->CurrentPort());
  ASSERT_TRUE(receiver.WaitFor(1));
  EXPECT_EQ(receiver.Received[0].Data, "copy");
  EXPECT_EQ(receiver.Received[0].PeerPort, node.Server->CurrentPort());
}

TEST(WinUDPServer, ASendToAClosedPortDoesNotStopReception) {
  TListener listener;
  TListener closed;
  const int closedPort = closed.Server->CurrentPort();
  // Destroying the server closes its socket, so closedPort has no listener when the send below
  // reaches it.
  closed.Server.reset();
  // This is sent from the listener's own socket, so anything the closed port brings back concerns
  // the socket that must keep receiving.
  listener.Server->Send("nobody", "127.0.0.1", closedPort);
  TListener sender;
  sender.Server->Send("still here", "127.0.0.1", listener.Server->CurrentPort());
  ASSERT_TRUE(listener.WaitFor(1));
  EXPECT_EQ(listener.Received.back().Data, "still here");
}

TEST(WinUDPServer, StartOpensEveryBindingOrNone) {
  TListener taken;
  const auto server = platform::CreateWinUDPServer();
  server->AddBinding("127.0.0.1", 0);
  server->AddBinding("127.0.0.1", taken.Server->CurrentPort());
  // The second binding's port is held by taken, so the start fails as a whole. The server stays
  // inactive, and the first binding keeps port 0 even though it would have opened.
  EXPECT_THROW(server->SetActive(true), platform::EUDPServerError);
  EXPECT_FALSE(server->Active());
  EXPECT_EQ(server->Binding(0).Port, 0) << "a failed start keeps no port";
  server->ClearBindings();
  server->SetDefaultPort(0);
  // With no bindings, the start adds one from the default port, as BindingCount shows.
  server->SetActive(true);
  EXPECT_EQ(server->BindingCount(), 1);
  // Bindings are fixed while the server is active, so adding or clearing one raises.
  EXPECT_THROW(server->AddBinding("127.0.0.1", 0), platform::EUDPServerError);
  EXPECT_THROW(server->ClearBindings(), platform::EUDPServerError);
}

TEST(WinUDPServer, WrongArgumentsRaise) {
  const auto server = platform::CreateWinUDPServer();
  EXPECT_THROW(server->Send("x", "127.0.0.1", 9), platform::EUDPServerError) << "not active";
  EXPECT_THROW(server->AddBinding("not an address", 0), platform::EUDPServerError);
  // 65536 is one past the largest port; the same range check rejects 70000 for Broadcast below.
  EXPECT_THROW(server->AddBinding("127.0.0.1", 65536), std::range_error);
  EXPECT_THROW(server->SetDefaultPort(-1), std::range_error);
  server->AddBinding("127.0.0.1", 0);
  server->SetActive(true);
  EXPECT_THROW(server->Send("x", "::1", 9), platform::EUDPServerError);
  EXPECT_THROW(server->Broadcast("x", 70000), std::range_error);
}

// Each row: what the read event does at the first datagram; reception must
// go on or end cleanly as that says.
TEST(WinUDPServer, ReadEventMayStopDestroyOrThrow) {
  for (const std::string& what : {std::string("throws"), std::string("stops it"), std::string("destroys it")}) {
    SCOPED_TRACE(what);
    auto server = platform::CreateWinUDPServer();
    server->AddBinding("127.0.0.1", 0);
    int reads = 0;
    server->SetOnRead([&](const platform::TUDPDatagram&) {
      ++reads;
      if (what == "throws") throw std::runtime_error("cannot handle");
      if (what == "stops it") server->SetActive(false);
      // This destroys the server from inside its own read event, so nothing of it may be touched
      // afterwards.
      if (what == "destroys it") server.reset();
    });
    server->SetActive(true);
    const int port = server->CurrentPort();
    TListener sender;
    sender.Server->Send("one", "127.0.0.1", port);
    sender.Server->Send("two", "127.0.0.1", port);
    ASSERT_TRUE(test::PumpUntil([&] { return reads >= 1; }, 5s));
    test::PumpUntil([&] { return reads >= 2; }, 300ms);
    // A throw does not end reception, so both datagrams are read. A stop or a destroy ends
    // reception after the first datagram.
    EXPECT_EQ(reads, what == "throws" ? 2 : 1);
  }
}

}  // namespace
}  // namespace lumaren
