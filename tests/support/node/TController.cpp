/*
 * Parses a node's announcement datagrams as XML and collects them, with their sender and
 * destination, on a bound UDP socket. Arrivals reach ReadPending through the socket's readyRead
 * signal, which only fires while the event loop runs. The wait methods therefore drive the loop
 * through ProcessEventsUntil and inspect FAnnouncements between events. SendToNode answers to the
 * address and port of the first announcement kept.
 */
#include "support/node/TController.h"

#include <QNetworkDatagram>

#include <pugixml.hpp>

#include "support/qt/TEventWait.h"

namespace lumaren::test {

namespace {

// pugixml gives a null attribute on a null node, so a missing element and a missing attribute both
// give nullopt. A present but empty attribute gives an empty string.
std::optional<std::string> Attribute(const pugi::xml_node& element, const char* name) {
  const pugi::xml_attribute attribute = element.attribute(name);
  if (!attribute) return std::nullopt;
  return std::string(attribute.value());
}

}  // namespace

quint16 FreeUdpPort() {
  QUdpSocket probe;
  // The probe socket closes on return, so another socket can take the port before the caller binds
  // it; 0 means the bind failed.
  if (!probe.bind(QHostAddress::AnyIPv4, 0, QAbstractSocket::DontShareAddress)) return 0;
  return probe.localPort();
}

TAnnouncement ReadAnnouncement(const std::string& data) {
  TAnnouncement read;
  read.Data = data;
  pugi::xml_document doc;
  read.WellFormed = static_cast<bool>(doc.load_buffer(data.data(), data.size()));
  // A datagram that does not parse keeps only its raw bytes; every other field stays at its
  // default.
  if (!read.WellFormed) return read;
  const pugi::xml_node root = doc.document_element();
  read.RootName = root.name();
  const pugi::xml_node message = root.child("Message");
  read.MessageType = Attribute(message, "Type");
  read.Refresh = Attribute(message, "Refresh");
  const pugi::xml_node device = root.child("Device");
  read.DeviceType = Attribute(device, "Type");
  read.DeviceName = Attribute(device, "Name");
  read.DeviceVersion = Attribute(device, "Version");
  const pugi::xml_node node = root.child("Node");
  read.NodeName = Attribute(node, "Name");
  read.NodeGroup = Attribute(node, "Group");
  return read;
}

TController::TController(quint16 discoveryPort, TSenders senders) : FSenders(senders) {
  // Sharing the address lets several controllers in one test bind the same discovery port; with
  // port 0 the next line reads back the port the system chose.
  FBound = FSocket.bind(QHostAddress::AnyIPv4, discoveryPort,
                        QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint);
  if (FBound) FDiscoveryPort = FSocket.localPort();
  QObject::connect(&FSocket, &QUdpSocket::readyRead, [this] { ReadPending(); });
}

void TController::ReadPending() {
  while (FSocket.hasPendingDatagrams()) {
    const QNetworkDatagram datagram = FSocket.receiveDatagram(65536);
    // Datagrams from other senders are still read off the socket but dropped, so they never count
    // toward a wait.
    if (FSenders == TSenders::Loopback && !datagram.senderAddress().isLoopback()) continue;
    TAnnouncement read = ReadAnnouncement(datagram.data().toStdString());
    read.Sender = datagram.senderAddress();
    read.SenderPort = static_cast<quint16>(datagram.senderPort());
    read.Destination = datagram.destinationAddress();
    FAnnouncements.push_back(std::move(read));
  }
}

bool TController::WaitForAnnouncements(std::size_t count, std::chrono::milliseconds timeout) {
  return ProcessEventsUntil([&] { return FAnnouncements.size() >= count; }, timeout);
}

std::optional<std::size_t> TController::WaitForAnnouncement(std::size_t from,
                                                            const std::function<bool(const TAnnouncement&)>& match,
                                                            std::chrono::milliseconds timeout) {
  std::optional<std::size_t> found;
  ProcessEventsUntil(
      [&] {
        // from is a copy that the predicate advances, so each later check looks only at
        // announcements that arrived since the previous one; found stays empty on timeout.
        for (; from < FAnnouncements.size(); ++from) {
          if (match(FAnnouncements[from])) {
            found = from;
            return true;
          }
        }
        return false;
      },
      timeout);
  return found;
}

void TController::CollectFor(std::chrono::milliseconds period) {
  ProcessEventsUntil([] { return false; }, period);
}

bool TController::SendToNode(const std::string& data) {
  if (FAnnouncements.empty()) return false;
  return SendTo(FAnnouncements.front().Sender, FAnnouncements.front().SenderPort, data);
}

bool TController::SendTo(const QHostAddress& address, quint16 port, const std::string& data) {
  const qint64 sent = FSocket.writeDatagram(data.data(), static_cast<qint64>(data.size()), address, port);
  // A partial write, or a failed one where writeDatagram returns -1, gives false.
  return sent == static_cast<qint64>(data.size());
}

}  // namespace lumaren::test
