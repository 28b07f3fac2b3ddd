#pragma once
// Addresses in Windows bug reports: module file name and offset into it,
// e.g. "Lumaren.exe+0x1a2b3", which a map of the build turns into a function.

#include <string>

namespace lumaren::platform {

std::string ModuleOffset(const void* address);

}  // namespace lumaren::platform
