#pragma once
// The UDP server over Winsock. Include only where the real server is made
// (the program's start-up, the platform tests).

#include <memory>

#include "platform/UDPServer.h"

namespace lumaren::platform {

// Datagrams the system may queue per socket before it drops them: a burst
// of announcements must not be lost while the main thread paints.
inline constexpr int CON_WinUDPReceiveBufferSize = 4 * 1024 * 1024;

std::unique_ptr<TUDPServer> CreateWinUDPServer();
TUDPServerFactory WinUDPServerFactory();

}  // namespace lumaren::platform
