#pragma once
// The adapter enumeration of Windows. Include only where the real source is
// handed to the adapter list (the program's start-up, the platform tests).

#include <vector>

#include "platform/AdapterSource.h"

namespace lumaren::platform {

// The IPv4 adapters as the IP Helper lists them, in its order, each with its
// first unicast address. No adapters at all gives an empty list; any other
// failure raises EAdapterSourceError with the system's message.
std::vector<TAdapterInfo> GetWindowsAdapters();

}  // namespace lumaren::platform
