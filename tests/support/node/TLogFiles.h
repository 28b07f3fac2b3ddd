#pragma once
// The node's session log seen from outside: which file it holds open, and
// text that makes archiving it last a while.

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace lumaren::test {

// The ".log" in logs that process pid holds open, found among its
// descriptors; nothing when there is none or the process is gone.
std::optional<std::filesystem::path> OpenLog(pid_t pid, const std::filesystem::path& logs);

// size bytes that deflate slowly: lines of random characters of a
// 64-letter alphabet, the same every time.
std::string SlowToPackText(std::size_t size);

}  // namespace lumaren::test
