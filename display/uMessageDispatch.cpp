/*
 * Turns each UDP datagram into at most one call on the display node: the bytes are parsed into a
 * fresh message, a copy goes to the store, and the message type picks Acknowledge, Shutdown,
 * ParamsSet or DisplayData. The sender is named from the Device payload's Type attribute.
 * FCopyFailure holds the last logged copy failure, so a lasting cause is logged once.
 */
#include "display/uMessageDispatch.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

#include "display/uDisplayNode.h"
#include "protocol/uMessage.h"
#include "services/uLogs.h"

namespace lumaren {

TMessageDispatcher::TMessageDispatcher(TDisplayNode& node, std::unique_ptr<TLastMessageStore> store)
    : FNode(node), FStore(std::move(store)) {
  if (!FStore) throw std::invalid_argument("TMessageDispatcher needs a store for the last message");
}

void TMessageDispatcher::UDPRead(const platform::TUDPDatagram& datagram) {
  try {
    TReceivedMessage message;  // a fresh document for every datagram
    ReadMessage(datagram.Data, message);
    // Runs after ReadMessage returns, so a parsed datagram holding no message still replaces the
    // copy.
    KeepCopy(datagram.Data);
    if (!message.HasMessage()) return;
    const TXMLNode device = message.Payload("Device");
    // Without a Device payload the sender is dtUndefined; a missing Type attribute reads as 0.
    const std::string sender = DeviceTypeToStr(
        device ? IntToDeviceType(GetXMLAtt(device, "Type", std::int32_t{0})) : TDeviceType::dtUndefined);
    switch (message.Type) {
      case TMessageType::mtAcknowledge: FNode.Acknowledge(sender); break;
      case TMessageType::mtShutdown: FNode.Shutdown(sender); break;
      case TMessageType::mtParamsSet: FNode.ParamsSet(ReadParamsSet(message), sender); break;
      case TMessageType::mtDisplayData: FNode.DisplayData(message.Payload("Display"), sender); break;
      // Announcements and parameter reports are for controllers.
      case TMessageType::mtUndefined:
      case TMessageType::mtAnnounce:
      case TMessageType::mtParamsInfo: break;
    }
  } catch (...) {
    // Whatever went wrong, the listener must go on receiving.
    try {
      // Guarded as well, so even a failing log leaves the read event quietly.
      LogNewError(CON_XMLReadError);
    } catch (...) {
    }
  }
}

void TMessageDispatcher::KeepCopy(const std::string& bytes) {
  std::string failure;
  try {
    FStore->Replace(bytes);
    FCopyFailure.clear();
    return;
  } catch (const std::exception& e) {
    failure = e.what();
  } catch (...) {
    failure = "an unknown failure";
  }
  // A cause that stays (a read-only folder) would otherwise write one entry
  // per datagram.
  if (failure == FCopyFailure) return;
  FCopyFailure = failure;
  LogNewError(std::string(CON_CopyNotKept) + failure);
}

}  // namespace lumaren
