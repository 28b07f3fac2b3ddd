/*
 * Makes a new, empty folder under the system's temporary directory for one test and removes it
 * with all its contents when the object goes.
 */
#include "support/TTempDir.h"

#include <cstdlib>
#include <random>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace lumaren::test {

#ifdef _WIN32
// No mkdtemp here: a random name, made only if it is not there yet.
TTempDir::TTempDir() {
  std::random_device seed;
  std::mt19937 random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    FPath = std::filesystem::temp_directory_path() / ("lumaren-test-" + std::to_string(random()));
    // create_directory returns false when the name already exists, so a clash takes another random
    // name; after 100 clashes construction throws.
    if (std::filesystem::create_directory(FPath)) return;
  }
  throw std::runtime_error("cannot make a temporary folder");
}
#else
TTempDir::TTempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "lumaren-test-XXXXXX").string();
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  // mkdtemp replaces the XXXXXX in place, so it needs this writable, NUL-terminated copy rather
  // than the string's own buffer.
  if (!mkdtemp(buffer.data())) throw std::runtime_error("mkdtemp failed");
  FPath = buffer.data();
}
#endif

TTempDir::~TTempDir() {
  std::error_code ec;
  // The error_code form keeps the destructor from throwing, and a failed removal is ignored.
  std::filesystem::remove_all(FPath, ec);
}

}  // namespace lumaren::test
