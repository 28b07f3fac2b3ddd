#pragma once
// The display node's reading of every datagram that reaches its UDP port:
// parse it, keep a copy, and hand Acknowledge, Shutdown, ParamsSet or
// DisplayData to the node. Each applied message leaves one session entry in
// the log; any failure leaves the one error entry "XML message read error"
// and nothing else, and never escapes.

#include <memory>

#include "display/uLastMessageFile.h"
#include "platform/UDPServer.h"

namespace lumaren {

class TDisplayNode;

class TMessageDispatcher {
 public:
  // node must outlive the dispatcher. store receives each parsed message;
  // the program passes a TLastMessageFile.
  TMessageDispatcher(TDisplayNode& node, std::unique_ptr<TLastMessageStore> store);

  // The read event of the UDP server. Never raises. Sender address and port
  // play no part.
  void UDPRead(const platform::TUDPDatagram& datagram);

 private:
  TDisplayNode& FNode;
  std::unique_ptr<TLastMessageStore> FStore;
};

}  // namespace lumaren
