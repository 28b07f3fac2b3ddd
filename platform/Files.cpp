// The part of the file layer that std::filesystem gives every system alike.

#include "platform/Files.h"

#include <string_view>

#include "platform/ProcessIds.h"

namespace lumaren::platform {

namespace fs = std::filesystem;

fs::path Utf8Path(const std::string& utf8) { return fs::u8path(utf8); }

std::string Utf8String(const fs::path& path) {
  // u8string() is a std::string in C++17 and a std::u8string from C++20.
  const auto text = path.u8string();
  return std::string(text.begin(), text.end());
}

TFile& TFile::operator=(TFile&& other) noexcept {
  if (this != &other) {
    Close();
    FNative = other.Release();
  }
  return *this;
}

TFile::~TFile() { Close(); }

TFile::TNative TFile::Release() noexcept {
  const TNative native = FNative;
  FNative = -1;
  return native;
}

namespace {

class TFileErrorCategory final : public std::error_category {
 public:
  const char* name() const noexcept override { return "lumaren file"; }
  std::string message(int value) const override {
    switch (static_cast<TFileError>(value)) {
      case TFileError::NotRegularFile:
        return "not a regular file";
      case TFileError::TooLarge:
        return "larger than the program reads";
    }
    return "file error " + std::to_string(value);
  }
};

}  // namespace

const std::error_category& FileErrorCategory() {
  static const TFileErrorCategory category;
  return category;
}

std::error_code MakeFileError(TFileError error) { return {static_cast<int>(error), FileErrorCategory()}; }

namespace {

// A decimal number of at most 19 digits, so it fits 64 bits.
bool ReadNumber(std::string_view text, std::uint64_t& number) {
  if (text.empty() || text.size() > 19) return false;
  number = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return true;
}

}  // namespace

void RemoveLeftTemporaries(const fs::path& path) {
  // ReplaceFileAtomically's pattern: name + ".tmp<process id>-<number>".
  const std::string prefix = Utf8String(path.filename()) + ".tmp";
  const fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
  for (const TFolderEntry& entry : ListFolder(folder)) {
    if (!entry.IsRegularFile || entry.IsLink || entry.Name.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string_view rest = std::string_view(entry.Name).substr(prefix.size());
    const auto dash = rest.find('-');
    std::uint64_t process = 0, number = 0;
    if (dash == std::string_view::npos || !ReadNumber(rest.substr(0, dash), process) ||
        !ReadNumber(rest.substr(dash + 1), number))
      continue;
    // A save of a program that still runs may be under way.
    if (process != CurrentProcessId() && ProcessRuns(process)) continue;
    RemoveFile(folder / Utf8Path(entry.Name));
  }
}

bool RemoveFile(const fs::path& path) {
  std::error_code ignored;
  return fs::remove(path, ignored);
}

}  // namespace lumaren::platform
