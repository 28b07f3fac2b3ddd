#pragma once
// The files the core keeps: the preferences, the session log and its
// archives, the copy of the last message. One implementation per system
// (posix/, win/); the shared part is std::filesystem.
//
// Names are UTF-8 everywhere in the program. A std::filesystem::path is made
// from one only through Utf8Path: its std::string constructor takes the
// system's narrow encoding, which is not UTF-8 on every system.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace lumaren::platform {

std::filesystem::path Utf8Path(const std::string& utf8);
std::string Utf8String(const std::filesystem::path& path);

// An open file, closed when the owner goes.
class TFile {
 public:
  // A descriptor or a handle; -1 for none on every system.
  using TNative = std::intptr_t;

  TFile() noexcept = default;
  explicit TFile(TNative native) noexcept : FNative(native) {}
  ~TFile();
  TFile(TFile&& other) noexcept : FNative(other.Release()) {}
  TFile& operator=(TFile&& other) noexcept;
  TFile(const TFile&) = delete;
  TFile& operator=(const TFile&) = delete;

  bool IsOpen() const { return FNative != -1; }
  TNative Native() const { return FNative; }
  TNative Release() noexcept;
  // Errors of the close itself are not reported.
  void Close() noexcept;

 private:
  TNative FNative = -1;
};

enum class TOpenMode {
  Read,       // an existing file
  Write,      // made when missing; the contents stay until overwritten
  Append,     // made when missing; every write lands at the end, also when
              // another process writes to the same file
  AppendNew,  // as Append, but always a new file: a name already taken
              // fails with std::errc::file_exists
};

// Why the file layer refused a file that the system would have opened.
enum class TFileError {
  NotRegularFile = 1,  // a FIFO, a device, a socket: never the program's file
  TooLarge,            // larger than the reader's limit
};
const std::error_category& FileErrorCategory();
std::error_code MakeFileError(TFileError error);

// Opens path without following a link at its last component (a link there
// is refused), and only when it is a regular file: a FIFO or a device in its
// place is refused with TFileError::NotRegularFile, without waiting for a
// writer or a reader at its other end. The folders above it may be links.
// A file it makes is the user's alone (0600, whatever the umask). Never
// raises: a file that cannot be opened comes back closed, with the reason in
// error.
TFile OpenFile(const std::filesystem::path& path, TOpenMode mode, std::error_code& error);

// Takes the system's advisory lock on the open file, held until the file is
// closed. False when another open file holds it (a running program is still
// writing to it) or the system has no such lock.
bool LockFile(const TFile& file);

struct TWriteResult {
  std::size_t Written = 0;  // bytes the file took
  std::error_code Error;    // empty when it took all of them
};

// Writes all of data, at offset when given (the file position does not
// move), else at the file position (the end, for TOpenMode::Append). One
// system call when the system takes it whole; a short write is followed by
// another for the rest, which then says why the file takes no more. A
// write that takes nothing without an error counts as a full disk.
TWriteResult WriteAll(const TFile& file, std::string_view data, std::optional<std::uint64_t> offset = std::nullopt);

// Flushes the file's data to the disk.
std::error_code SyncFile(const TFile& file);
std::error_code ResizeFile(const TFile& file, std::uint64_t size);
// True when the open file has no name left (someone removed it), or when
// that cannot be told.
bool IsRemoved(const TFile& file);

// Replaces the file at path so that a crash, a full disk or a read-only
// folder never leaves it truncated or empty: the new contents go to a
// temporary file in the same folder, are flushed to the disk, and only then
// renamed over the old file. Readers see the old file or the new one, whole.
// The temporary is named path + ".tmp<process id>-<number>" and is the
// user's alone (0600).
// Raises std::system_error naming the step and the file on any failure; the
// old file is then untouched and no temporary file is left behind.
void ReplaceFileAtomically(const std::filesystem::path& path, std::string_view contents);

// Removes the temporaries that ReplaceFileAtomically(path) left behind in a
// run that was killed: exactly its name pattern, regular files only, and
// never one of a process that still runs.
void RemoveLeftTemporaries(const std::filesystem::path& path);

// Reads a whole file of at most maxBytes. Raises std::system_error when it
// cannot be opened (a link or a file that is not regular included, as for
// OpenFile), read, or is larger (TFileError::TooLarge).
std::string ReadWholeFile(const std::filesystem::path& path,
                          std::uint64_t maxBytes = std::numeric_limits<std::uint64_t>::max());

// With every missing parent. The folders it makes are the user's alone
// (0700, whatever the umask); folders that exist stay as they are.
std::error_code CreateFolders(const std::filesystem::path& path);

struct TFolderEntry {
  std::string Name;            // UTF-8, without the folder
  bool IsRegularFile = false;  // a regular file, or a link to one
  bool IsLink = false;
  bool Hidden = false;  // hidden by the system's convention
};

// The folder's entries, in no particular order; what cannot be read is
// left out, and a folder that cannot be read gives none.
std::vector<TFolderEntry> ListFolder(const std::filesystem::path& folder);

// Removes a file (or an empty folder); false when nothing was removed.
bool RemoveFile(const std::filesystem::path& path);

}  // namespace lumaren::platform
