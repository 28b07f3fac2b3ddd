// The file layer on Windows: wide names, binary handles, share-delete so an
// open log can still be removed or renamed, and replace-on-rename.

#include "platform/Files.h"

#include <cerrno>
#include <random>
#include <utility>

#include <windows.h>

#include "platform/ProcessIds.h"

namespace lumaren::platform {

namespace {

namespace fs = std::filesystem;

// The callers compare against std::errc, so the common Win32 errors become
// their POSIX names; the rest keep the system's own code.
std::error_code ErrorFrom(DWORD code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
      return std::make_error_code(std::errc::no_such_file_or_directory);
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
      return std::make_error_code(std::errc::permission_denied);
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return std::make_error_code(std::errc::device_or_resource_busy);
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return std::make_error_code(std::errc::file_exists);
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return std::make_error_code(std::errc::no_space_on_device);
    case ERROR_INVALID_HANDLE:
      return std::make_error_code(std::errc::bad_file_descriptor);
    case ERROR_DIRECTORY:
      return std::make_error_code(std::errc::not_a_directory);
    case ERROR_CANT_ACCESS_FILE:
    case ERROR_CANT_RESOLVE_FILENAME:
      return std::make_error_code(std::errc::too_many_symbolic_link_levels);
    default:
      return std::error_code(static_cast<int>(code), std::system_category());
  }
}

std::error_code LastError() { return ErrorFrom(::GetLastError()); }

[[noreturn]] void Fail(std::error_code error, const std::string& what, const fs::path& path) {
  throw std::system_error(error, what + " \"" + Utf8String(path) + "\"");
}

HANDLE Handle(const TFile& file) { return reinterpret_cast<HANDLE>(file.Native()); }

TFile::TNative Native(HANDLE handle) { return reinterpret_cast<TFile::TNative>(handle); }

// Others may read, write, rename and delete while the program holds a file:
// the log stays open for the whole session.
constexpr DWORD CON_ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// One WriteFile or ReadFile takes a DWORD count; stay well below it.
constexpr DWORD CON_MaxChunk = 1u << 30;

TFile CreateTemporary(const fs::path& path, fs::path& tempPath) {
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    tempPath = path;
    tempPath += Utf8Path(".tmp" + std::to_string(::GetCurrentProcessId()) + "-" +
                         std::to_string(random() % 1000000000u));
    const HANDLE handle = ::CreateFileW(tempPath.c_str(), GENERIC_WRITE, CON_ShareAll, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) return TFile(Native(handle));
    const DWORD code = ::GetLastError();
    if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS)
      Fail(ErrorFrom(code), "Cannot create a temporary file beside", path);
  }
  Fail(std::make_error_code(std::errc::file_exists), "Cannot create a temporary file beside", path);
}

}  // namespace

void TFile::Close() noexcept {
  if (FNative != -1) ::CloseHandle(reinterpret_cast<HANDLE>(FNative));
  FNative = -1;
}

TFile OpenFile(const fs::path& path, TOpenMode mode, std::error_code& error) {
  error.clear();
  DWORD access = GENERIC_READ;
  DWORD disposition = OPEN_EXISTING;
  if (mode == TOpenMode::Write) {
    access = GENERIC_WRITE;
    disposition = OPEN_ALWAYS;
  } else if (mode == TOpenMode::Append || mode == TOpenMode::AppendNew) {
    // Append data only: the system puts every write at the end, also when
    // another process writes to the same file. Read access lets LockFile
    // take its lock on the handle.
    access = FILE_APPEND_DATA | FILE_READ_DATA | SYNCHRONIZE;
    disposition = mode == TOpenMode::AppendNew ? CREATE_NEW : OPEN_ALWAYS;
  }
  // A link (reparse point) opened as itself, then refused, as O_NOFOLLOW does.
  const HANDLE handle = ::CreateFileW(path.c_str(), access, CON_ShareAll, nullptr, disposition,
                                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD code = ::GetLastError();
    // A folder cannot be opened as a file; say so rather than "access denied".
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    const bool folder = code == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
                        (attributes & FILE_ATTRIBUTE_DIRECTORY);
    error = folder ? std::make_error_code(std::errc::is_a_directory) : ErrorFrom(code);
    return TFile();
  }
  TFile file(Native(handle));
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(handle, &info)) {
    error = LastError();
    return TFile();
  }
  if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    error = std::make_error_code(std::errc::too_many_symbolic_link_levels);
    return TFile();
  }
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    error = std::make_error_code(std::errc::is_a_directory);
    return TFile();
  }
  // A pipe or a device (a name such as "NUL" or "CON") is never ours.
  if (::GetFileType(handle) != FILE_TYPE_DISK) {
    error = MakeFileError(TFileError::NotRegularFile);
    return TFile();
  }
  return file;
}

// Far beyond any real file's end, so the lock keeps no reader or writer out
// (locks on Windows are mandatory for the bytes they cover).
bool LockFile(const TFile& file) {
  OVERLAPPED at{};
  at.Offset = 0xFFFFFFFEu;
  at.OffsetHigh = 0x7FFFFFFFu;
  return ::LockFileEx(Handle(file), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at) != 0;
}

std::uint64_t CurrentProcessId() { return ::GetCurrentProcessId(); }

bool ProcessRuns(std::uint64_t id) {
  if (id > 0xFFFFFFFFu) return false;
  const HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(id));
  if (!process) return ::GetLastError() == ERROR_ACCESS_DENIED;
  const bool running = ::WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
  ::CloseHandle(process);
  return running;
}

// The folders inherit the rights of the user's profile folder they are in.
std::error_code CreateFolders(const fs::path& path) {
  std::error_code error;
  fs::create_directories(path, error);
  return error;
}

TWriteResult WriteAll(const TFile& file, std::string_view data, std::optional<std::uint64_t> offset) {
  TWriteResult result;
  while (result.Written < data.size()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(data.size() - result.Written, CON_MaxChunk));
    DWORD written = 0;
    BOOL ok;
    if (offset) {
      // A positioned write on a synchronous handle moves the file position;
      // the contract says it stays, so it is put back.
      LARGE_INTEGER zero{}, before{};
      ::SetFilePointerEx(Handle(file), zero, &before, FILE_CURRENT);
      OVERLAPPED at{};
      const std::uint64_t position = *offset + result.Written;
      at.Offset = static_cast<DWORD>(position);
      at.OffsetHigh = static_cast<DWORD>(position >> 32);
      ok = ::WriteFile(Handle(file), data.data() + result.Written, chunk, &written, &at);
      const DWORD code = ::GetLastError();
      ::SetFilePointerEx(Handle(file), before, nullptr, FILE_BEGIN);
      ::SetLastError(code);
    } else {
      ok = ::WriteFile(Handle(file), data.data() + result.Written, chunk, &written, nullptr);
    }
    if (!ok) {
      const DWORD code = ::GetLastError();
      // A handle not opened for writing, as EBADF says elsewhere.
      result.Error =
          code == ERROR_ACCESS_DENIED ? std::make_error_code(std::errc::bad_file_descriptor) : ErrorFrom(code);
      return result;
    }
    // A file that takes nothing is full; do not spin on it.
    if (written == 0) {
      result.Error = std::make_error_code(std::errc::no_space_on_device);
      return result;
    }
    result.Written += written;
  }
  return result;
}

std::error_code SyncFile(const TFile& file) {
  return ::FlushFileBuffers(Handle(file)) ? std::error_code() : LastError();
}

std::error_code ResizeFile(const TFile& file, std::uint64_t size) {
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
  return ::SetFileInformationByHandle(Handle(file), FileEndOfFileInfo, &end, sizeof end) ? std::error_code()
                                                                                          : LastError();
}

bool IsRemoved(const TFile& file) {
  // A file deleted while open keeps its name until the last handle goes,
  // marked as pending deletion.
  FILE_STANDARD_INFO info{};
  if (!::GetFileInformationByHandleEx(Handle(file), FileStandardInfo, &info, sizeof info)) return true;
  return info.DeletePending || info.NumberOfLinks == 0;
}

void ReplaceFileAtomically(const fs::path& path, std::string_view contents) {
  fs::path tempPath;
  TFile file = CreateTemporary(path, tempPath);
  try {
    if (const TWriteResult result = WriteAll(file, contents); result.Error)
      Fail(result.Error, "Cannot write", tempPath);
    // Some file systems report a full disk only when the data is flushed.
    if (const std::error_code error = SyncFile(file)) Fail(error, "Cannot flush", tempPath);
    if (!::CloseHandle(reinterpret_cast<HANDLE>(file.Release()))) Fail(LastError(), "Cannot close", tempPath);
    // Write-through: the rename has reached the disk when the call returns.
    if (!::MoveFileExW(tempPath.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      Fail(LastError(), "Cannot rename the temporary file to", path);
  } catch (...) {
    file.Close();
    ::DeleteFileW(tempPath.c_str());
    throw;
  }
}

std::string ReadWholeFile(const fs::path& path, std::uint64_t maxBytes) {
  std::error_code error;
  const TFile file = OpenFile(path, TOpenMode::Read, error);
  if (error) Fail(error, "Cannot open", path);
  LARGE_INTEGER size{};
  if (::GetFileSizeEx(Handle(file), &size) && static_cast<std::uint64_t>(size.QuadPart) > maxBytes)
    Fail(MakeFileError(TFileError::TooLarge), "Cannot read", path);
  std::string result;
  char buffer[16384];
  for (;;) {
    DWORD got = 0;
    if (!::ReadFile(Handle(file), buffer, sizeof buffer, &got, nullptr)) Fail(LastError(), "Cannot read", path);
    if (got == 0) break;
    if (result.size() + got > maxBytes) Fail(MakeFileError(TFileError::TooLarge), "Cannot read", path);
    result.append(buffer, got);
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
    const DWORD attributes = ::GetFileAttributesW(it->path().c_str());
    entry.Hidden = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_HIDDEN);
    entries.push_back(std::move(entry));
  }
  return entries;
}

}  // namespace lumaren::platform
