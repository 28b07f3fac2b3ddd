#include "platform/SocketOptions.h"

#include <sys/socket.h>

namespace lumaren::platform {

// The forced size passes the system's limit but needs privileges; the plain
// one is capped by net.core.rmem_max.
void EnlargeReceiveBuffer(std::intptr_t descriptor, int size) {
  const int fd = static_cast<int>(descriptor);
  if (setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size) != 0) {
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
  }
}

void AllowBroadcast(std::intptr_t descriptor) {
  const int on = 1;
  setsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
}

}  // namespace lumaren::platform
