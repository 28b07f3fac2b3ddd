/*
 * Finds a process's open log by reading where its /proc descriptor links point, and builds
 * repeatable filler text from a fixed-seed shift-and-xor generator.
 */
#include "support/node/TLogFiles.h"

#include <cstdint>
#include <system_error>

namespace fs = std::filesystem;

namespace lumaren::test {

std::optional<fs::path> OpenLog(pid_t pid, const fs::path& logs) {
  std::error_code ec;
  for (fs::directory_iterator it("/proc/" + std::to_string(pid) + "/fd", ec), end; !ec && it != end;
       it.increment(ec)) {
    std::error_code linkError;
    const fs::path target = fs::read_symlink(it->path(), linkError);
    if (!linkError && target.parent_path() == logs && target.extension() == ".log") return target;
  }
  return std::nullopt;
}

std::string SlowToPackText(std::size_t size) {
  static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text(size, '\n');
  std::uint64_t x = 0x9E3779B97F4A7C15ull;
  for (std::size_t i = 0; i < size; ++i) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    // Every hundredth byte keeps its newline, so the text is lines of 99 characters; the low six
    // bits of the generator pick one of the 64 letters.
    if (i % 100 != 99) text[i] = alphabet[x & 63];
  }
  return text;
}

}  // namespace lumaren::test
