// Sockets report readiness to a message-only window (WSAAsyncSelect), so
// every read handler runs on the main thread between the window's messages.

#include "platform/win/WinUDPServer.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <vector>

#include <winsock2.h>
#include <ws2tcpip.h>
#include <mswsock.h>  // SIO_UDP_CONNRESET

#include "platform/win/MessageWindow.h"

namespace lumaren::platform {

namespace {

constexpr UINT CON_SocketMessage = WM_APP + 2;
// Large enough for any IPv4 datagram, so an over-long one is seen whole and
// dropped, never handed on cut short.
constexpr int CON_ReadBufferSize = 65536;
// One round of reading hands datagrams on for at most this long, then lets
// the message loop run (timers, painting); the next recvfrom re-posts the
// notification for what is left.
constexpr std::chrono::milliseconds CON_ReadRoundTime{4};

void CheckPort(int port) {
  if (port < 0 || port > 65535) {
    throw std::range_error("UDP port " + std::to_string(port) + " is outside 0..65535");
  }
}

in_addr ParseIPv4(const std::string& ip) {
  in_addr address{};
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

std::string Endpoint(const std::string& ip, int port) {
  return (ip.empty() ? std::string("0.0.0.0") : ip) + ":" + std::to_string(port);
}

std::string SocketError(int code) {
  wchar_t* text = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message = "error " + std::to_string(code);
  if (length && text) {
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

class TWinUDPServer final : public TUDPServer {
 public:
  TWinUDPServer()
      : FWindow([this](UINT message, WPARAM wParam, LPARAM lParam) { return Message(message, wParam, lParam); }) {}

  ~TWinUDPServer() override { FSockets.clear(); }

  void AddBinding(const std::string& ip, int port) override {
    CheckStopped();
    CheckPort(port);
    ListenAddress(ip);
    FBindings.push_back({ip, port});
  }

  void ClearBindings() override {
    CheckStopped();
    FBindings.clear();
  }

  int BindingCount() const override { return static_cast<int>(FBindings.size()); }

  TUDPBinding Binding(int index) const override {
    if (index < 0 || index >= BindingCount()) throw std::out_of_range("UDP binding index out of range");
    return FBindings[static_cast<std::size_t>(index)];
  }

  int CurrentPort() const override { return FBindings.empty() ? 0 : FBindings.front().Port; }

  void SetDefaultPort(int port) override {
    CheckPort(port);
    FDefaultPort = port;
  }

  int DefaultPort() const override { return FDefaultPort; }
  void SetReuseAddress(bool reuse) override { FReuseAddress = reuse; }
  bool ReuseAddress() const override { return FReuseAddress; }

  void SetActive(bool active) override {
    if (active == FActive) return;
    if (active) {
      Open();
    } else {
      FSockets.clear();
      FActive = false;
    }
  }

  bool Active() const override { return FActive; }
  void SetOnRead(TUDPReadEvent handler) override { FOnRead = std::move(handler); }

  void Send(const std::string& text, const std::string& host, int port) override {
    CheckPort(port);
    SendTo(text, ParseIPv4(host), port);
  }

  void Broadcast(const std::string& text, int port) override {
    CheckPort(port);
    in_addr all{};
    all.s_addr = htonl(INADDR_BROADCAST);
    SendTo(text, all, port);
  }

 private:
  void CheckStopped() const {
    if (FActive) throw EUDPServerError("the bindings of an active UDP server cannot change");
  }

  std::unique_ptr<TSocket> OpenSocket(TUDPBinding& binding) const {
    auto socket = std::make_unique<TSocket>(::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP));
    const SOCKET s = socket->Handle();
    if (s == INVALID_SOCKET) {
      throw EUDPServerError("cannot listen on " + Endpoint(binding.IP, binding.Port) + ": " +
                            SocketError(::WSAGetLastError()));
    }
    const BOOL yes = TRUE;
    if (FReuseAddress) ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&yes), sizeof yes);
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
      throw EUDPServerError("cannot listen on " + Endpoint(binding.IP, binding.Port) + ": " +
                            SocketError(::WSAGetLastError()));
    }
    sockaddr_in bound{};
    int length = sizeof bound;
    if (::getsockname(s, reinterpret_cast<sockaddr*>(&bound), &length) == 0) binding.Port = ntohs(bound.sin_port);
    return socket;
  }

  // Opens all bindings or none. The binding made from the default port is
  // kept only when the start succeeds.
  void Open() {
    std::vector<TUDPBinding> bindings = FBindings;
    if (bindings.empty()) bindings.push_back({"", FDefaultPort});
    std::vector<std::unique_ptr<TSocket>> sockets;
    for (auto& binding : bindings) sockets.push_back(OpenSocket(binding));
    for (const auto& socket : sockets) {
      if (::WSAAsyncSelect(socket->Handle(), FWindow.Handle(), CON_SocketMessage, FD_READ) != 0)
        throw EUDPServerError("cannot watch the UDP socket: " + SocketError(::WSAGetLastError()));
    }
    FBindings = std::move(bindings);
    FSockets = std::move(sockets);
    FActive = true;
  }

  bool IsOpen(SOCKET s) const {
    return std::any_of(FSockets.begin(), FSockets.end(), [s](const auto& socket) { return socket->Handle() == s; });
  }

  LRESULT Message(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != CON_SocketMessage) return ::DefWindowProcW(FWindow.Handle(), message, wParam, lParam);
    const SOCKET s = static_cast<SOCKET>(wParam);
    // A notice may still be queued for a socket closed since.
    if (WSAGETSELECTEVENT(lParam) == FD_READ && IsOpen(s)) ReadPending(s);
    return 0;
  }

  // Errors (a port-unreachable reply to an earlier send, where the system
  // still reports one) end the round, never the reception.
  void ReadPending(SOCKET s) {
    const std::weak_ptr<char> alive = FAlive;
    std::vector<char> buffer(CON_ReadBufferSize);
    const auto roundEnd = std::chrono::steady_clock::now() + CON_ReadRoundTime;
    for (;;) {
      sockaddr_in peer{};
      int peerLength = sizeof peer;
      const int length = ::recvfrom(s, buffer.data(), CON_ReadBufferSize, 0, reinterpret_cast<sockaddr*>(&peer),
                                    &peerLength);
      if (length < 0) break;
      if (length <= CON_UDPMaxDatagramSize) {
        char peerText[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &peer.sin_addr, peerText, sizeof peerText);
        const TUDPDatagram datagram{std::string(buffer.data(), static_cast<std::size_t>(length)), peerText,
                                    ntohs(peer.sin_port)};
        // The handler may replace itself, stop the server or destroy it.
        const auto handler = FOnRead;
        if (handler) {
          try {
            handler(datagram);
          } catch (...) {
            // A datagram that cannot be handled must not end the reception.
          }
        }
        if (alive.expired()) return;
        if (!IsOpen(s)) return;
      }
      if (std::chrono::steady_clock::now() >= roundEnd) break;
    }
  }

  void SendTo(const std::string& text, in_addr host, int port) {
    if (!FActive || FSockets.empty()) throw EUDPServerError("the UDP server is not active");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr = host;
    address.sin_port = htons(static_cast<u_short>(port));
    const int sent = ::sendto(FSockets.front()->Handle(), text.data(), static_cast<int>(text.size()), 0,
                              reinterpret_cast<const sockaddr*>(&address), sizeof address);
    if (sent != static_cast<int>(text.size())) {
      char hostText[INET_ADDRSTRLEN] = {};
      ::inet_ntop(AF_INET, &host, hostText, sizeof hostText);
      throw EUDPServerError("cannot send to " + Endpoint(hostText, port) + ": " + SocketError(::WSAGetLastError()));
    }
  }

  TWinsock FWinsock;
  TMessageWindow FWindow;
  std::vector<TUDPBinding> FBindings;
  std::vector<std::unique_ptr<TSocket>> FSockets;  // one per binding while active
  int FDefaultPort = 0;
  bool FReuseAddress = false;
  bool FActive = false;
  TUDPReadEvent FOnRead;
  std::shared_ptr<char> FAlive = std::make_shared<char>();  // expires with the server
};

}  // namespace

std::unique_ptr<TUDPServer> CreateWinUDPServer() { return std::make_unique<TWinUDPServer>(); }

TUDPServerFactory WinUDPServerFactory() {
  return [] { return CreateWinUDPServer(); };
}

}  // namespace lumaren::platform
