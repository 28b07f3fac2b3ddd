#pragma once
// The display node's reading of every datagram that reaches its UDP port:
// parse it, keep a copy, and hand Acknowledge, Shutdown, ParamsSet or
// DisplayData to the node. Each applied message leaves one session entry in
// the log; any failure leaves the one error entry "XML message read error"
// and nothing else, and never escapes. The copy is for a person looking into
// what a controller sent, never a condition of applying the message: a copy
// that cannot be kept costs one error entry per cause, and the message is
// applied all the same.

#include <memory>
#include <string>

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
  void KeepCopy(const std::string& bytes);

  TDisplayNode& FNode;
  std::unique_ptr<TLastMessageStore> FStore;
  // Why the last copy could not be kept, once logged; empty after a copy
  // was kept again.
  std::string FCopyFailure;
};

}  // namespace lumaren
