// Sockets report readiness to a message-only window (WSAAsyncSelect), so
// every read handler runs on the main thread between the window's messages.

#include "platform/win/WinUDPServer.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include <winsock2.h>
#include <ws2tcpip.h>
#include <mswsock.h>  // SIO_UDP_CONNRESET

#include "platform/UDPServerBase.h"
#include "platform/win/MessageWindow.h"

namespace lumaren::platform {

namespace {

// WSAAsyncSelect posts this message to FWindow with the socket in wParam and the event and error
// code in lParam.
constexpr UINT CON_SocketMessage = WM_APP + 2;
in_addr ParseIPv4(const std::string& ip) {
  in_addr address{};
  // inet_pton returns 1 only for a valid dotted address, so host names such as "localhost" are
  // refused as well.
  if (::inet_pton(AF_INET, ip.c_str(), &address) != 1) throw EUDPServerError("\"" + ip + "\" is not an IPv4 address");
  return address;
}

// An empty text and "0.0.0.0" both mean every local address.
in_addr ListenAddress(const std::string& ip) {
  if (ip.empty()) {
    in_addr any{};
    any.s_addr = htonl(INADDR_ANY);
    return any;
  }
  return ParseIPv4(ip);
}

std::string SocketError(int code) {
  wchar_t* text = nullptr;
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates text with LocalAlloc; it is freed at
  // the end whether or not conversion ran.
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  // Kept as the message when the system has no text for code.
  std::string message = "error " + std::to_string(code);
  if (length && text) {
    // length counts characters without the terminator, so utf8 holds no trailing zero.
    const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(bytes), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), utf8.data(), bytes, nullptr, nullptr);
    while (!utf8.empty() && (utf8.back() == '\n' || utf8.back() == '\r' || utf8.back() == ' ')) utf8.pop_back();
    message = utf8;
  }
  if (text) ::LocalFree(text);
  return message;
}

// Winsock is counted per process; each server holds it while it lives.
class TWinsock {
 public:
  TWinsock() {
    WSADATA data{};
    // A failed startup throws before the destructor could run, so WSACleanup is called once for
    // each successful WSAStartup only.
    if (::WSAStartup(MAKEWORD(2, 2), &data) != 0) throw EUDPServerError("cannot start Winsock");
  }
  ~TWinsock() { ::WSACleanup(); }
  TWinsock(const TWinsock&) = delete;
  TWinsock& operator=(const TWinsock&) = delete;
};

class TSocket {
 public:
  explicit TSocket(SOCKET handle) : FHandle(handle) {}
  ~TSocket() {
    if (FHandle != INVALID_SOCKET) ::closesocket(FHandle);
  }
  TSocket(const TSocket&) = delete;
  TSocket& operator=(const TSocket&) = delete;
  SOCKET Handle() const { return FHandle; }

 private:
  SOCKET FHandle;
};

class TWinUDPServer final : public TUDPServerBase {
 public:
  TWinUDPServer()
      : FWindow([this](UINT message, WPARAM wParam, LPARAM lParam) { return Message(message, wParam, lParam); }) {}

  // Every socket is closed here, before the window and Winsock go.
  ~TWinUDPServer() override { FSockets.clear(); }

  void Send(const std::string& text, const std::string& host, int port) override {
    CheckUDPPort(port);
    // The host must be a dotted IPv4 address; ParseIPv4 throws for anything else.
    SendTo(text, ParseIPv4(host), port);
  }

  void Broadcast(const std::string& text, int port) override {
    CheckUDPPort(port);
    in_addr all{};
    // The limited broadcast address, which sendto accepts only because every socket gets
    // SO_BROADCAST in OpenSocket.
    all.s_addr = htonl(INADDR_BROADCAST);
    SendTo(text, all, port);
  }

 private:
  // Parsing is the check: ParseIPv4 throws EUDPServerError for a bad address, and the result is
  // discarded.
  void CheckListenAddress(const std::string& ip) const override { ListenAddress(ip); }

  std::unique_ptr<TSocket> OpenSocket(TUDPBinding& binding) const {
    // The handle is wrapped at once, so every throw below closes it through TSocket's destructor.
    auto socket = std::make_unique<TSocket>(::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP));
    const SOCKET s = socket->Handle();
    // TSocket's destructor skips INVALID_SOCKET, so this throw closes nothing.
    if (s == INVALID_SOCKET) {
      throw EUDPServerError("cannot listen on " + UDPEndpoint(binding.IP, binding.Port) + ": " +
                            SocketError(::WSAGetLastError()));
    }
    const BOOL yes = TRUE;
    if (ReuseAddress()) ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&yes), sizeof yes);
    ::setsockopt(s, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&yes), sizeof yes);
    const int size = CON_WinUDPReceiveBufferSize;
    ::setsockopt(s, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&size), sizeof size);
    // Without this a send to a closed port makes the next receive fail
    // with WSAECONNRESET.
    BOOL reportReset = FALSE;
    DWORD ignored = 0;
    ::WSAIoctl(s, SIO_UDP_CONNRESET, &reportReset, sizeof reportReset, nullptr, 0, &ignored, nullptr, nullptr);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr = ListenAddress(binding.IP);
    address.sin_port = htons(static_cast<u_short>(binding.Port));
    if (::bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
      throw EUDPServerError("cannot listen on " + UDPEndpoint(binding.IP, binding.Port) + ": " +
                            SocketError(::WSAGetLastError()));
    }
    sockaddr_in bound{};
    int length = sizeof bound;
    // Port 0 asks the system for a free port; the port actually bound is written back into binding
    // for the caller.
    if (::getsockname(s, reinterpret_cast<sockaddr*>(&bound), &length) == 0) binding.Port = ntohs(bound.sin_port);
    return socket;
  }

  void OpenSockets(std::vector<TUDPBinding>& bindings) override {
    // All sockets are opened and watched in a local vector first: if any step throws, the ones
    // already opened are closed and FSockets keeps its previous contents.
    std::vector<std::unique_ptr<TSocket>> sockets;
    for (auto& binding : bindings) sockets.push_back(OpenSocket(binding));
    for (const auto& socket : sockets) {
      // WSAAsyncSelect also makes the socket non-blocking, which ReadPending depends on to stop
      // when nothing is left.
      if (::WSAAsyncSelect(socket->Handle(), FWindow.Handle(), CON_SocketMessage, FD_READ) != 0)
        throw EUDPServerError("cannot watch the UDP socket: " + SocketError(::WSAGetLastError()));
    }
    FSockets = std::move(sockets);
  }

  void CloseSockets() override { FSockets.clear(); }

  bool IsOpen(SOCKET s) const {
    return std::any_of(FSockets.begin(), FSockets.end(), [s](const auto& socket) { return socket->Handle() == s; });
  }

  LRESULT Message(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != CON_SocketMessage) return ::DefWindowProcW(FWindow.Handle(), message, wParam, lParam);
    // The high word of lParam, the error code, is not looked at; only FD_READ notices lead to a
    // read.
    const SOCKET s = static_cast<SOCKET>(wParam);
    // A notice may still be queued for a socket closed since.
    if (WSAGETSELECTEVENT(lParam) == FD_READ && IsOpen(s)) ReadPending(s);
    return 0;
  }

  // Reads for at most CON_UDPReadRoundTime, then lets the message loop run
  // (timers, painting); the next recvfrom re-posts the notification for what
  // is left. Errors (a port-unreachable reply to an earlier send, where the
  // system still reports one) end the round, never the reception.
  void ReadPending(SOCKET s) {
    std::vector<char> buffer(CON_UDPReadBufferSize);
    const auto roundEnd = std::chrono::steady_clock::now() + CON_UDPReadRoundTime;
    for (;;) {
      sockaddr_in peer{};
      int peerLength = sizeof peer;
      const int length = ::recvfrom(s, buffer.data(), static_cast<int>(buffer.size()), 0,
                                    reinterpret_cast<sockaddr*>(&peer), &peerLength);
      // On a non-blocking socket an empty queue fails with WSAEWOULDBLOCK and ends the round; a
      // datagram larger than the buffer also fails and ends it.
      if (length < 0) break;
      char peerText[INET_ADDRSTRLEN] = {};
      ::inet_ntop(AF_INET, &peer.sin_addr, peerText, sizeof peerText);
      // When HandOn returns false, this round stops at once.
      if (!HandOn(buffer.data(), static_cast<std::size_t>(length), peerText, ntohs(peer.sin_port))) return;
      // The handler may have closed sockets (CloseSockets clears FSockets); s must not be read
      // again once it is gone.
      if (!IsOpen(s)) return;
      if (std::chrono::steady_clock::now() >= roundEnd) break;
    }
  }

  void SendTo(const std::string& text, in_addr host, int port) {
    if (!Active() || FSockets.empty()) throw EUDPServerError("the UDP server is not active");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr = host;
    address.sin_port = htons(static_cast<u_short>(port));
    // Every send goes out through the first bound socket, whatever its address.
    const int sent = ::sendto(FSockets.front()->Handle(), text.data(), static_cast<int>(text.size()), 0,
                              reinterpret_cast<const sockaddr*>(&address), sizeof address);
    // A UDP send that puts fewer bytes on the wire than given counts as a failure.
    if (sent != static_cast<int>(text.size())) {
      char hostText[INET_ADDRSTRLEN] = {};
      ::inet_ntop(AF_INET, &host, hostText, sizeof hostText);
      throw EUDPServerError("cannot send to " + UDPEndpoint(hostText, port) + ": " + SocketError(::WSAGetLastError()));
    }
  }

  // Members are destroyed in reverse order, so Winsock, declared first, is cleaned up after the
  // window and every socket.
  TWinsock FWinsock;
  TMessageWindow FWindow;
  // Empty while the server is inactive; SendTo refuses to send then.
  std::vector<std::unique_ptr<TSocket>> FSockets;  // one per binding while active
};

}  // namespace

std::unique_ptr<TUDPServer> CreateWinUDPServer() { return std::make_unique<TWinUDPServer>(); }

TUDPServerFactory WinUDPServerFactory() {
  return [] { return CreateWinUDPServer(); };
}

}  // namespace lumaren::platform
