#include "display/uLastMessageFile.h"

#include <system_error>
#include <utility>

namespace lumaren {

TLastMessageFile::TLastMessageFile(std::string fileName) : FFileName(std::move(fileName)) {}

void TLastMessageFile::Fail(const std::error_code& error, const char* operation) {
  FFile.Close();
  throw std::system_error(error, std::string(operation) + " \"" + FFileName + "\"");
}

void TLastMessageFile::Open() {
  std::error_code error;
  FFile = platform::OpenFile(platform::Utf8Path(FFileName), platform::TOpenMode::Write, error);
  if (error) Fail(error, "cannot open");
}

void TLastMessageFile::Replace(std::string_view bytes) {
  // Someone removed the file: writing on would fill a file nobody can see.
  if (FFile.IsOpen() && platform::IsRemoved(FFile)) FFile.Close();
  if (!FFile.IsOpen()) Open();
  if (const platform::TWriteResult result = platform::WriteAll(FFile, bytes, 0); result.Error)
    Fail(result.Error, "cannot write");
  // Cut off what a longer earlier message left behind.
  if (const std::error_code error = platform::ResizeFile(FFile, bytes.size())) Fail(error, "cannot truncate");
}

}  // namespace lumaren
