#pragma once
// The socket options Qt does not offer, set on a socket's native descriptor.
// Both are best effort: a system that refuses them leaves the socket as it
// was, and nothing is reported.

#include <cstdint>

namespace lumaren::platform {

// Asks the system to queue up to size bytes of datagrams for the socket.
void EnlargeReceiveBuffer(std::intptr_t descriptor, int size);
// Lets the socket send to broadcast addresses.
void AllowBroadcast(std::intptr_t descriptor);

}  // namespace lumaren::platform
