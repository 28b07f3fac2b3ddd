#include "platform/qt/QtUDPServer.h"

#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QUdpSocket>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/SocketOptions.h"
#include "platform/UDPServerBase.h"

namespace lumaren::platform {

namespace {

// An empty text and "0.0.0.0" both mean every local address.
QHostAddress ListenAddress(const std::string& ip) {
  if (ip.empty()) return QHostAddress(QHostAddress::AnyIPv4);
  QHostAddress address;
  if (!address.setAddress(QString::fromStdString(ip)) ||
      address.protocol() != QAbstractSocket::IPv4Protocol) {
    throw EUDPServerError("\"" + ip + "\" is not an IPv4 address");
  }
  return address;
}

std::string PeerText(const QHostAddress& peer) {
  bool isIPv4 = false;
  const quint32 ip = peer.toIPv4Address(&isIPv4);
  return isIPv4 ? QHostAddress(ip).toString().toStdString() : peer.toString().toStdString();
}

class TQtUDPServer final : public TUDPServerBase {
 public:
  TQtUDPServer() = default;
  ~TQtUDPServer() override { CloseSockets(); }

  void Send(const std::string& text, const std::string& host, int port) override {
    CheckUDPPort(port);
    QHostAddress address;
    if (!address.setAddress(QString::fromStdString(host)) ||
        address.protocol() != QAbstractSocket::IPv4Protocol) {
      throw EUDPServerError("\"" + host + "\" is not an IPv4 address");
    }
    SendTo(text, address, port);
  }

  void Broadcast(const std::string& text, int port) override {
    CheckUDPPort(port);
    SendTo(text, QHostAddress(QHostAddress::Broadcast), port);
  }

 private:
  void CheckListenAddress(const std::string& ip) const override { ListenAddress(ip); }

  void OpenSockets(std::vector<TUDPBinding>& bindings) override {
    std::vector<std::unique_ptr<QUdpSocket>> sockets;
    for (auto& binding : bindings) {
      auto socket = std::make_unique<QUdpSocket>();
      const auto mode = ReuseAddress() ? QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint
                                       : QAbstractSocket::DontShareAddress;
      if (!socket->bind(ListenAddress(binding.IP), static_cast<quint16>(binding.Port), mode)) {
        throw EUDPServerError("cannot listen on " + UDPEndpoint(binding.IP, binding.Port) + ": " +
                              socket->errorString().toStdString());
      }
      EnlargeReceiveBuffer(socket->socketDescriptor(), CON_UDPReceiveBufferSize);
      // Qt turns broadcasting on for UDP sockets; asking again costs nothing
      // and keeps the announcement independent of that.
      AllowBroadcast(socket->socketDescriptor());
      binding.Port = socket->localPort();
      sockets.push_back(std::move(socket));
    }
    for (auto& socket : sockets) {
      QUdpSocket* raw = socket.get();
      QObject::connect(raw, &QUdpSocket::readyRead, raw, [this, raw] { ReadPending(raw); });
    }
    FSockets = std::move(sockets);
  }

  void CloseSockets() override {
    for (auto& socket : FSockets) {
      socket->disconnect();
      socket->close();
      // Closed from inside a read event: the socket is still emitting its
      // readyRead, so it goes when control is back in the event loop.
      if (FReadDepth > 0) socket.release()->deleteLater();
    }
    FSockets.clear();
  }

  bool IsOpen(const QUdpSocket* socket) const {
    return std::any_of(FSockets.begin(), FSockets.end(), [socket](const auto& s) { return s.get() == socket; });
  }

  // Reads the pending datagrams: Qt signals readyRead again only after a
  // datagram has been read. A round ends after CON_UDPReadRoundTime with
  // datagrams still waiting, so that a flood does not keep the event loop
  // (and the window's paint) waiting; the socket signals again at once.
  // Errors (a port-unreachable reply to an earlier send surfaces here) end
  // the round, never the reception.
  void ReadPending(QUdpSocket* socket) {
    std::vector<char> buffer(CON_UDPReadBufferSize);
    const auto roundEnd = std::chrono::steady_clock::now() + CON_UDPReadRoundTime;
    ++FReadDepth;
    while (socket->hasPendingDatagrams()) {
      QHostAddress peer;
      quint16 peerPort = 0;
      const qint64 length =
          socket->readDatagram(buffer.data(), static_cast<qint64>(buffer.size()), &peer, &peerPort);
      if (length < 0) break;
      if (!HandOn(buffer.data(), static_cast<std::size_t>(length), PeerText(peer), peerPort)) return;
      if (!IsOpen(socket)) break;
      // Checked only after a datagram was read: Qt signals readyRead again
      // only after a read, so a round that read none would end reception.
      if (std::chrono::steady_clock::now() >= roundEnd) break;
    }
    --FReadDepth;
  }

  void SendTo(const std::string& text, const QHostAddress& address, int port) {
    if (!Active() || FSockets.empty()) throw EUDPServerError("the UDP server is not active");
    QUdpSocket& socket = *FSockets.front();
    const qint64 sent =
        socket.writeDatagram(text.data(), static_cast<qint64>(text.size()), address, static_cast<quint16>(port));
    if (sent != static_cast<qint64>(text.size())) {
      throw EUDPServerError("cannot send to " + UDPEndpoint(address.toString().toStdString(), port) + ": " +
                            socket.errorString().toStdString());
    }
  }

  std::vector<std::unique_ptr<QUdpSocket>> FSockets;  // one per binding while active
  int FReadDepth = 0;
};

}  // namespace

std::unique_ptr<TUDPServer> CreateQtUDPServer() { return std::make_unique<TQtUDPServer>(); }

TUDPServerFactory QtUDPServerFactory() {
  return [] { return CreateQtUDPServer(); };
}

}  // namespace lumaren::platform
