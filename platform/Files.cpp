// The part of the file layer that std::filesystem gives every system alike.

#include "platform/Files.h"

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

bool RemoveFile(const fs::path& path) {
  std::error_code ignored;
  return fs::remove(path, ignored);
}

}  // namespace lumaren::platform
