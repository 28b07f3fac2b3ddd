#pragma once
// What the shared part of the file layer asks of each system about
// processes: the temporaries of ReplaceFileAtomically carry the id of the
// process that wrote them. One implementation per system, beside its file
// layer (posix/Files.cpp, win/Files.cpp).

#include <cstdint>

namespace lumaren::platform {

std::uint64_t CurrentProcessId();
// True when a process of that id runs, this user's or another's.
bool ProcessRuns(std::uint64_t id);

}  // namespace lumaren::platform
