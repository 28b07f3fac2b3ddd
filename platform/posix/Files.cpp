// The file layer on POSIX systems.

#include "platform/Files.h"

#include <cerrno>
#include <csignal>
#include <limits>
#include <random>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/ProcessIds.h"

namespace lumaren::platform {

namespace {

namespace fs = std::filesystem;

[[noreturn]] void Fail(int error, const std::string& what, const std::string& path) {
  throw std::system_error(error, std::generic_category(), what + " \"" + path + "\"");
}

std::error_code LastError() { return std::error_code(errno, std::generic_category()); }

int Fd(const TFile& file) { return static_cast<int>(file.Native()); }

// The user's files and folders are the user's alone, whatever the umask:
// the log and the copy of the last message show what controllers sent.
constexpr mode_t CON_NewFileMode = 0600;
constexpr mode_t CON_NewFolderMode = 0700;

int OpenFlags(TOpenMode mode) {
  // O_NOFOLLOW: a link planted where the file should be must not send the
  // program's writes to a file of someone else's choosing. O_NONBLOCK: a
  // FIFO in the file's place must not hold the program in open() until
  // someone opens its other end; it is refused right after.
  constexpr int always = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
  switch (mode) {
    case TOpenMode::Read:
      return O_RDONLY | always;
    case TOpenMode::Write:
      return O_WRONLY | O_CREAT | always;
    case TOpenMode::Append:
      break;
    case TOpenMode::AppendNew:
      return O_WRONLY | O_CREAT | O_EXCL | O_APPEND | always;
  }
  return O_WRONLY | O_CREAT | O_APPEND | always;
}

// What OpenFile keeps: a regular file, in blocking mode again.
std::error_code CheckRegular(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return LastError();
  if (S_ISDIR(st.st_mode)) return std::make_error_code(std::errc::is_a_directory);
  if (!S_ISREG(st.st_mode)) return MakeFileError(TFileError::NotRegularFile);
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return LastError();
  return {};
}

std::string FolderOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Creates a fresh temporary file beside path. O_EXCL never follows a link.
TFile CreateTemporary(const std::string& path, std::string& tempPath) {
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    tempPath = path + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(random() % 1000000000u);
    const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, CON_NewFileMode);
    if (fd >= 0) return TFile(fd);
    if (errno != EEXIST) Fail(errno, "Cannot create a temporary file beside", path);
  }
  Fail(EEXIST, "Cannot create a temporary file beside", path);
}

}  // namespace

void TFile::Close() noexcept {
  if (FNative >= 0) ::close(static_cast<int>(FNative));
  FNative = -1;
}

TFile OpenFile(const fs::path& path, TOpenMode mode, std::error_code& error) {
  error.clear();
  const int fd = ::open(path.c_str(), OpenFlags(mode), CON_NewFileMode);
  if (fd < 0) {
    // A FIFO without a reader (opened for writing without waiting for one),
    // or a device file whose device is missing.
    error = errno == ENXIO ? MakeFileError(TFileError::NotRegularFile) : LastError();
    return TFile();
  }
  TFile file(fd);
  error = CheckRegular(fd);
  if (error) file.Close();
  return file;
}

bool LockFile(const TFile& file) { return ::flock(Fd(file), LOCK_EX | LOCK_NB) == 0; }

std::uint64_t CurrentProcessId() { return static_cast<std::uint64_t>(::getpid()); }

bool ProcessRuns(std::uint64_t id) {
  if (id == 0 || id > static_cast<std::uint64_t>(std::numeric_limits<pid_t>::max())) return false;
  return ::kill(static_cast<pid_t>(id), 0) == 0 || errno == EPERM;
}

std::error_code CreateFolders(const fs::path& path) {
  std::error_code error;
  if (fs::is_directory(path, error)) return {};
  // Parents first; each folder made here is the user's alone.
  fs::path partial;
  for (const fs::path& part : path) {
    partial /= part;
    if (part.empty() || part == "/") continue;
    if (::mkdir(partial.c_str(), CON_NewFolderMode) != 0 && errno != EEXIST) return LastError();
  }
  if (!fs::is_directory(path, error)) return error ? error : std::make_error_code(std::errc::not_a_directory);
  return {};
}

TWriteResult WriteAll(const TFile& file, std::string_view data, std::optional<std::uint64_t> offset) {
  TWriteResult result;
  while (result.Written < data.size()) {
    const char* from = data.data() + result.Written;
    const std::size_t left = data.size() - result.Written;
    const ssize_t written = offset ? ::pwrite(Fd(file), from, left, static_cast<off_t>(*offset + result.Written))
                                   : ::write(Fd(file), from, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      result.Error = LastError();
      return result;
    }
    // A regular file that takes nothing is full; do not spin on it.
    if (written == 0) {
      result.Error = std::error_code(ENOSPC, std::generic_category());
      return result;
    }
    result.Written += static_cast<std::size_t>(written);
  }
  return result;
}

std::error_code SyncFile(const TFile& file) { return ::fsync(Fd(file)) == 0 ? std::error_code() : LastError(); }

std::error_code ResizeFile(const TFile& file, std::uint64_t size) {
  return ::ftruncate(Fd(file), static_cast<off_t>(size)) == 0 ? std::error_code() : LastError();
}

bool IsRemoved(const TFile& file) {
  struct stat st {};
  return ::fstat(Fd(file), &st) != 0 || st.st_nlink == 0;
}

void ReplaceFileAtomically(const fs::path& path, std::string_view contents) {
  const std::string& target = path.native();
  std::string tempPath;
  TFile file = CreateTemporary(target, tempPath);
  try {
    if (const TWriteResult result = WriteAll(file, contents); result.Error)
      Fail(result.Error.value(), "Cannot write", tempPath);
    // Some file systems report a full disk only when the data is flushed.
    if (const std::error_code error = SyncFile(file)) Fail(error.value(), "Cannot flush", tempPath);
    if (::close(static_cast<int>(file.Release())) != 0) Fail(errno, "Cannot close", tempPath);
    if (::rename(tempPath.c_str(), target.c_str()) != 0) Fail(errno, "Cannot rename the temporary file to", target);
  } catch (...) {
    ::unlink(tempPath.c_str());
    throw;
  }
  // The rename itself must reach the disk, or a crash could bring back the
  // old file, or on some file systems no file at all. File systems that
  // cannot sync a folder say EINVAL; there is nothing more to do on them.
  const std::string folder = FolderOf(target);
  const TFile dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir.IsOpen()) Fail(errno, "Cannot open the folder", folder);
  if (const std::error_code error = SyncFile(dir); error && error.value() != EINVAL)
    Fail(error.value(), "Cannot flush the folder", folder);
}

std::string ReadWholeFile(const fs::path& path, std::uint64_t maxBytes) {
  std::error_code error;
  const TFile file = OpenFile(path, TOpenMode::Read, error);
  if (error) throw std::system_error(error, "Cannot open \"" + path.native() + "\"");
  struct stat st {};
  if (::fstat(Fd(file), &st) == 0 && static_cast<std::uint64_t>(st.st_size) > maxBytes)
    throw std::system_error(MakeFileError(TFileError::TooLarge), "Cannot read \"" + path.native() + "\"");
  std::string result;
  char buffer[16384];
  for (;;) {
    const ssize_t got = ::read(Fd(file), buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      Fail(errno, "Cannot read", path.native());
    }
    if (got == 0) break;
    // A file that grows while it is read stops at the limit as well.
    if (result.size() + static_cast<std::uint64_t>(got) > maxBytes)
      throw std::system_error(MakeFileError(TFileError::TooLarge), "Cannot read \"" + path.native() + "\"");
    result.append(buffer, static_cast<std::size_t>(got));
  }
  return result;
}

std::vector<TFolderEntry> ListFolder(const fs::path& folder) {
  std::vector<TFolderEntry> entries;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    TFolderEntry entry;
    entry.Name = Utf8String(it->path().filename());
    std::error_code statusError;
    entry.IsRegularFile = it->is_regular_file(statusError);
    entry.IsLink = it->is_symlink(statusError);
    entry.Hidden = !entry.Name.empty() && entry.Name[0] == '.';
    entries.push_back(std::move(entry));
  }
  return entries;
}

}  // namespace lumaren::platform
