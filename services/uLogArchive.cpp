#include "services/uLogArchive.h"

#include <zip.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/Files.h"

namespace lumaren {

namespace {

namespace fs = std::filesystem;

struct TZipDiscard {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
using TZipOwner = std::unique_ptr<zip_t, TZipDiscard>;

struct TZipFileClose {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using TZipFileOwner = std::unique_ptr<zip_file_t, TZipFileClose>;

bool Digits(const std::string& s, std::size_t from, std::size_t count) {
  if (from + count > s.size()) return false;
  return std::all_of(s.begin() + static_cast<std::ptrdiff_t>(from),
                     s.begin() + static_cast<std::ptrdiff_t>(from + count),
                     [](char c) { return c >= '0' && c <= '9'; });
}

// The suffix number of an own name (1 without one); 0 when not an own name.
constexpr std::size_t CON_StampLength = 15;  // "yyyymmdd-hhmmss"
constexpr std::size_t CON_MaxSuffixDigits = 4;

int OwnLogNumber(const std::string& name, const std::string& extension) {
  if (name.size() < CON_StampLength + extension.size() ||
      name.compare(name.size() - extension.size(), extension.size(), extension) != 0)
    return 0;
  if (!Digits(name, 0, 8) || name[8] != '-' || !Digits(name, 9, 6)) return 0;
  const std::size_t rest = name.size() - extension.size() - CON_StampLength;
  if (rest == 0) return 1;
  if (name[CON_StampLength] != '-' || rest < 2 || rest - 1 > CON_MaxSuffixDigits ||
      !Digits(name, CON_StampLength + 1, rest - 1) || name[CON_StampLength + 1] == '0')
    return 0;
  const int number = std::stoi(name.substr(CON_StampLength + 1, rest - 1));
  return number >= 2 ? number : 0;
}

// libzip takes file names in UTF-8 on every system.
bool WriteArchive(const std::string& logFileName, const std::string& archiveFileName, const std::string& entryName) {
  int error = 0;
  // ZIP_EXCL: an archive that appeared meanwhile is never opened and added to.
  TZipOwner archive(zip_open(archiveFileName.c_str(), ZIP_CREATE | ZIP_EXCL, &error));
  if (!archive) return false;
  zip_source_t* source = zip_source_file(archive.get(), logFileName.c_str(), 0, 0);  // 0: to the end
  if (!source) return false;
  // Without ZIP_FL_OVERWRITE: an entry of this name from another run stays.
  const zip_int64_t index = zip_file_add(archive.get(), entryName.c_str(), source, ZIP_FL_ENC_UTF_8);
  if (index < 0) {
    zip_source_free(source);
    return false;
  }
  if (zip_set_file_compression(archive.get(), static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 0) != 0) return false;
  // zip_close writes a temporary beside the archive and renames it over; on
  // failure the archive stays open and the owner discards it.
  if (zip_close(archive.get()) != 0) return false;
  archive.release();
  // The zip writer gives its file the umask's permissions; the log is the
  // user's alone, and so is its archive.
  std::error_code ec;
  fs::permissions(platform::Utf8Path(archiveFileName), fs::perms::owner_read | fs::perms::owner_write,
                  fs::perm_options::replace, ec);
  return !ec;
}

// Reads the entry back (the reader checks its CRC) and compares it with the
// log byte for byte.
bool ArchiveHolds(const std::string& archiveFileName, const std::string& entryName, const std::string& logFileName) {
  std::error_code ec;
  const fs::path logPath = platform::Utf8Path(logFileName);
  const auto logSize = fs::file_size(logPath, ec);
  if (ec) return false;
  int error = 0;
  TZipOwner archive(zip_open(archiveFileName.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error));
  if (!archive) return false;
  const zip_int64_t index = zip_name_locate(archive.get(), entryName.c_str(), 0);
  if (index < 0) return false;
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(archive.get(), static_cast<zip_uint64_t>(index), 0, &stat) != 0 ||
      !(stat.valid & ZIP_STAT_SIZE) || stat.size != logSize)
    return false;
  TZipFileOwner entry(zip_fopen_index(archive.get(), static_cast<zip_uint64_t>(index), 0));
  std::ifstream log(logPath, std::ios::binary);
  if (!entry || !log) return false;
  std::array<char, 65536> fromZip{}, fromLog{};
  std::uintmax_t compared = 0;
  for (;;) {
    const zip_int64_t got = zip_fread(entry.get(), fromZip.data(), fromZip.size());
    if (got < 0) return false;
    if (got == 0) break;
    log.read(fromLog.data(), got);
    if (log.gcount() != got || !std::equal(fromZip.begin(), fromZip.begin() + got, fromLog.begin())) return false;
    compared += static_cast<std::uintmax_t>(got);
  }
  return compared == logSize;
}

// The zip writer names its temporary "<archive>.XXXXXX" (mkstemp).
bool IsArchiveTemporary(const std::string& name) {
  constexpr std::size_t randomLength = 6;
  if (name.size() < randomLength + 2 || name[name.size() - randomLength - 1] != '.') return false;
  if (!OwnLogNumber(name.substr(0, name.size() - randomLength - 1), ".zip")) return false;
  return std::all_of(name.end() - randomLength, name.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

}  // namespace

bool IsOwnLogName(const std::string& name, const std::string& extension) {
  return OwnLogNumber(name, extension) != 0;
}

std::string OwnLogName(const std::string& stamp, int number, const std::string& extension) {
  return stamp + (number > 1 ? "-" + std::to_string(number) : std::string()) + extension;
}

bool ArchiveLogFile(const std::string& logFileName, const std::string& archiveFileName) {
  const std::string entryName = platform::Utf8String(platform::Utf8Path(logFileName).filename());
  std::error_code ec;
  if (fs::symlink_status(platform::Utf8Path(archiveFileName), ec).type() != fs::file_type::not_found) {
    const fs::file_status status = fs::symlink_status(platform::Utf8Path(archiveFileName), ec);
    return !ec && fs::is_regular_file(status) && ArchiveHolds(archiveFileName, entryName, logFileName);
  }
  return WriteArchive(logFileName, archiveFileName, entryName) &&
         ArchiveHolds(archiveFileName, entryName, logFileName);
}

void RemoveArchiveTemporaries(const std::string& folder) {
  const fs::path folderPath = platform::Utf8Path(folder);
  for (const platform::TFolderEntry& entry : platform::ListFolder(folderPath)) {
    if (!entry.IsRegularFile || entry.IsLink || !IsArchiveTemporary(entry.Name)) continue;
    platform::RemoveFile(folderPath / platform::Utf8Path(entry.Name));
  }
}

void PruneArchives(const std::string& folder, std::size_t keep) {
  const fs::path folderPath = platform::Utf8Path(folder);
  // Oldest first: by start time, then by the suffix of the same second.
  std::vector<std::pair<std::string, int>> archives;
  for (const platform::TFolderEntry& entry : platform::ListFolder(folderPath)) {
    if (!entry.IsRegularFile || entry.IsLink) continue;
    if (const int number = OwnLogNumber(entry.Name, ".zip")) archives.emplace_back(entry.Name, number);
  }
  if (archives.size() <= keep) return;
  std::sort(archives.begin(), archives.end(), [](const auto& a, const auto& b) {
    const int byStamp = a.first.compare(0, CON_StampLength, b.first, 0, CON_StampLength);
    return byStamp != 0 ? byStamp < 0 : a.second < b.second;
  });
  for (std::size_t i = 0; i + keep < archives.size(); ++i)
    platform::RemoveFile(folderPath / platform::Utf8Path(archives[i].first));
}

}  // namespace lumaren
