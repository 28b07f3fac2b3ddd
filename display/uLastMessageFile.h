#pragma once
// A copy of the last received message, kept so a person can see what a
// controller actually sent. The bytes are written as they came, not
// re-serialised: a deeply nested document would grow many times over when
// indented again.

#include <string>
#include <string_view>
#include <system_error>

#include "platform/Files.h"

namespace lumaren {

inline constexpr const char* CON_UDPReadFileName = "UDPRead.xml";
// Starts the error entry of a copy that cannot be kept; the reason follows.
inline constexpr const char* CON_CopyNotKept = "Copy of the last message not kept (the message is applied): ";

// Where the handler puts the copy; tests and fuzzing use a fake.
class TLastMessageStore {
 public:
  virtual ~TLastMessageStore() = default;
  // Replaces the stored copy with bytes. Raises on failure.
  virtual void Replace(std::string_view bytes) = 0;
};

// The copy as a file; the program keeps it as "UDPRead.xml" in its state
// folder. The file is opened as OpenFile opens it: never through a link,
// and only when it is a regular file. The file stays open between messages and is rewritten in place (written
// from its start, then cut to the new length), so a message costs two
// system calls and no reopen or flush to disk. A failed open or write raises
// std::system_error and closes the file, so the next message opens it
// afresh; a file removed by someone else is made again.
class TLastMessageFile final : public TLastMessageStore {
 public:
  explicit TLastMessageFile(std::string fileName);
  TLastMessageFile(const TLastMessageFile&) = delete;
  TLastMessageFile& operator=(const TLastMessageFile&) = delete;

  void Replace(std::string_view bytes) override;

 private:
  void Open();
  [[noreturn]] void Fail(const std::error_code& error, const char* operation);

  std::string FFileName;
  platform::TFile FFile;
};

}  // namespace lumaren
