// The file layer: replacing a file through a temporary file (the old file
// stays whole when the new contents cannot be written completely), links
// refused at the last component, writes that take everything or say why,
// appends that are one write, folders listed, and UTF-8 names.

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "platform/Files.h"
#include "support/TChildProcess.h"
#include "support/TTempDir.h"

namespace lumaren {
namespace {

namespace fs = std::filesystem;
using platform::ReadWholeFile;
using platform::ReplaceFileAtomically;

void WriteText(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Bytes of every value, zeros included.
std::string Binary(std::size_t size) {
  std::string text(size, '\0');
  for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>(i * 7 % 256);
  return text;
}

platform::TFile Open(const fs::path& path, platform::TOpenMode mode) {
  std::error_code error;
  platform::TFile file = platform::OpenFile(path, mode, error);
  EXPECT_TRUE(file.IsOpen()) << path << ": " << error.message();
  return file;
}

// Whether the descriptor or handle is still open in this process.
bool IsOpenNative(platform::TFile::TNative native) {
#ifdef _WIN32
  DWORD flags = 0;
  return ::GetHandleInformation(reinterpret_cast<HANDLE>(native), &flags) != 0;
#else
  return ::fcntl(static_cast<int>(native), F_GETFD) != -1;
#endif
}

// The write calls this process has made, as the kernel counts them (syscw);
// nothing where the kernel keeps no count.
std::optional<std::uint64_t> WriteCalls() {
#ifdef _WIN32
  return std::nullopt;
#endif
  std::ifstream in("/proc/self/io");
  std::string key;
  std::uint64_t value = 0;
  while (in >> key >> value) {
    if (key == "syscw:") return value;
  }
  return std::nullopt;
}

const struct {
  platform::TOpenMode Mode;
  const char* Name;
} CON_Modes[] = {
    {platform::TOpenMode::Read, "read"},
    {platform::TOpenMode::Write, "write"},
    {platform::TOpenMode::Append, "append"},
};

// Every entry of the folder but the named ones: temporary files left behind.
std::vector<std::string> Strays(const fs::path& folder, std::initializer_list<std::string> expected) {
  std::vector<std::string> strays;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = platform::Utf8String(entry.path().filename());
    if (std::find(expected.begin(), expected.end(), name) == expected.end()) strays.push_back(name);
  }
  return strays;
}

TEST(AtomicFile, CreatesAndReplacesWithExactContents) {
  test::TTempDir dir;
  const fs::path path = dir / "a.xml";
  ReplaceFileAtomically(path, "first");
  EXPECT_EQ(ReadWholeFile(path), "first");
  const std::string binary("x\0y\r\n", 5);
  ReplaceFileAtomically(path, binary);
  EXPECT_EQ(ReadWholeFile(path), binary);
  ReplaceFileAtomically(path, "");
  EXPECT_EQ(ReadWholeFile(path), "");
  EXPECT_TRUE(Strays(dir.Path(), {"a.xml"}).empty());
}

TEST(AtomicFile, MissingFolderRaisesAndCreatesNothing) {
  test::TTempDir dir;
  const fs::path path = dir / "missing" / "a.xml";
  EXPECT_THROW(ReplaceFileAtomically(path, "text"), std::system_error);
  EXPECT_TRUE(Strays(dir.Path(), {}).empty());
}

TEST(AtomicFile, FolderInPlaceOfFileRaisesAndLeavesNoTemporary) {
  test::TTempDir dir;
  fs::create_directory(dir / "a.xml");
  EXPECT_THROW(ReplaceFileAtomically(dir / "a.xml", "text"), std::system_error);
  EXPECT_TRUE(fs::is_directory(dir / "a.xml"));
  EXPECT_TRUE(Strays(dir.Path(), {"a.xml"}).empty());
}

TEST(AtomicFile, ReadingAMissingFileRaises) {
  test::TTempDir dir;
  EXPECT_THROW(ReadWholeFile(dir / "none"), std::system_error);
}

#ifndef _WIN32
// Linux only: a forked child under a file size limit.
// A file size limit makes the kernel stop the write part way, as a full disk
// does; root is not exempt from it. The old file must survive unchanged.
TEST(AtomicFile, ShortWriteKeepsTheOldFile) {
  test::TTempDir dir;
  const fs::path path = dir / "a.xml";
  WriteText(path, "old contents");
  const int code = test::RunInChild([&] {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{100, 100};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
    try {
      ReplaceFileAtomically(path, std::string(10000, 'n'));
    } catch (const std::system_error& e) {
      return e.code().value() == EFBIG ? 0 : 3;
    }
    return 1;  // the failure went unnoticed
  });
  EXPECT_EQ(code, 0) << "1: reported success, 3: wrong error";
  EXPECT_EQ(ReadWholeFile(path), "old contents");
  EXPECT_TRUE(Strays(dir.Path(), {"a.xml"}).empty());
}
#endif

// Each row: a mode, what stood at the name before, and what the name holds
// after "ab" was written.
TEST(Files, OpenModes) {
  struct Case {
    platform::TOpenMode mode;
    std::optional<std::string> before;  // nothing: no file
    int openError;                      // errno, 0 when it opens
    int writeError;
    std::optional<std::string> after;
  };
  const Case cases[] = {
      {platform::TOpenMode::Read, std::nullopt, ENOENT, 0, std::nullopt},
      {platform::TOpenMode::Read, "0123", 0, EBADF, "0123"},
      {platform::TOpenMode::Write, std::nullopt, 0, 0, "ab"},
      {platform::TOpenMode::Write, "0123456789", 0, 0, "ab23456789"},  // never truncated
      {platform::TOpenMode::Append, std::nullopt, 0, 0, "ab"},
      {platform::TOpenMode::Append, "0123456789", 0, 0, "0123456789ab"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(CON_Modes[static_cast<int>(c.mode)].Name + std::string(", before: ") + c.before.value_or("none"));
    test::TTempDir dir;
    const fs::path path = dir / "f";
    if (c.before) WriteText(path, *c.before);
    std::error_code error;
    const platform::TFile file = platform::OpenFile(path, c.mode, error);
    EXPECT_EQ(file.IsOpen(), c.openError == 0);
    EXPECT_EQ(error.value(), c.openError) << error.message();
    if (file.IsOpen()) {
      const platform::TWriteResult result = platform::WriteAll(file, "ab");
      EXPECT_EQ(result.Error.value(), c.writeError) << result.Error.message();
      EXPECT_EQ(result.Written, c.writeError == 0 ? 2u : 0u);
    }
    EXPECT_EQ(fs::exists(path), c.after.has_value());
    if (c.after) {
      EXPECT_EQ(ReadFile(path), *c.after);
    }
  }
}

#ifndef _WIN32
// Linux only: links need privileges on Windows, and hidden means a leading dot.
// A link planted where the file should be must not lead a write, or a read,
// to a file of someone else's choosing; nor may a dangling one make a file.
TEST(Files, LinkAtTheLastComponentIsRefused) {
  for (const char* linkTo : {"target", "absent"}) {
    for (const auto& mode : CON_Modes) {
      SCOPED_TRACE(std::string(mode.Name) + " through a link to " + linkTo);
      test::TTempDir dir;
      WriteText(dir / "target", "original");
      fs::create_symlink(linkTo, dir / "link");
      std::error_code error;
      const platform::TFile file = platform::OpenFile(dir / "link", mode.Mode, error);
      EXPECT_FALSE(file.IsOpen());
      EXPECT_EQ(error.value(), ELOOP) << error.message();
      EXPECT_EQ(ReadFile(dir / "target"), "original");
      EXPECT_FALSE(fs::exists(dir / "absent"));
    }
  }
}
#endif

#ifndef _WIN32
// Linux only: links need privileges on Windows, and hidden means a leading dot.
TEST(Files, LinkAboveTheLastComponentIsFollowed) {
  test::TTempDir dir;
  fs::create_directory(dir / "real");
  fs::create_directory_symlink("real", dir / "via");
  {
    const platform::TFile file = Open(dir / "via" / "f", platform::TOpenMode::Write);
    EXPECT_FALSE(platform::WriteAll(file, "through").Error);
  }
  EXPECT_EQ(ReadFile(dir / "real" / "f"), "through");
  EXPECT_EQ(ReadWholeFile(dir / "via" / "f"), "through");
}
#endif

#ifndef _WIN32
// Linux only: links need privileges on Windows, and hidden means a leading dot.
// Reading refuses the link; replacing puts a file of its own in the link's
// place and leaves the link's target alone.
TEST(Files, WholeFileOperationsDoNotGoThroughALink) {
  test::TTempDir dir;
  WriteText(dir / "target", "original");
  fs::create_symlink("target", dir / "link");
  try {
    ReadWholeFile(dir / "link");
    ADD_FAILURE() << "read through the link";
  } catch (const std::system_error& e) {
    EXPECT_EQ(e.code().value(), ELOOP) << e.what();
  }
  ReplaceFileAtomically(dir / "link", "new");
  EXPECT_FALSE(fs::is_symlink(dir / "link"));
  EXPECT_EQ(ReadWholeFile(dir / "link"), "new");
  EXPECT_EQ(ReadFile(dir / "target"), "original");
}
#endif

// Each row: a file that cannot be read whole, the reason and the step named.
TEST(Files, ReadWholeFileSaysWhatFailed) {
  struct Case {
    const char* what;
    void (*prepare)(const fs::path& path);
    int error;
    const char* step;
  };
  const Case cases[] = {
      {"no file", [](const fs::path&) {}, ENOENT, "Cannot open \""},
#ifdef _WIN32
      // Windows refuses to open a folder as a file; no links without privileges.
      {"a folder", [](const fs::path& path) { fs::create_directory(path); }, EISDIR, "Cannot open \""},
#else
      {"a folder", [](const fs::path& path) { fs::create_directory(path); }, EISDIR, "Cannot open \""},
      {"a link", [](const fs::path& path) { fs::create_symlink("/dev/null", path); }, ELOOP, "Cannot open \""},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TTempDir dir;
    c.prepare(dir / "f");
    try {
      ReadWholeFile(dir / "f");
      ADD_FAILURE() << "no error";
    } catch (const std::system_error& e) {
      EXPECT_EQ(e.code().value(), c.error) << e.what();
      EXPECT_EQ(std::string(e.what()).rfind(c.step + platform::Utf8String(dir / "f") + "\"", 0), 0u) << e.what();
    }
  }
}

TEST(Files, ReadWholeFileReadsEveryByte) {
  // Around the size of one read, and far beyond it.
  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{16384}, std::size_t{16385},
                                 std::size_t{(1 << 20) + 3}}) {
    SCOPED_TRACE(size);
    test::TTempDir dir;
    WriteText(dir / "f", Binary(size));
    EXPECT_EQ(ReadWholeFile(dir / "f"), Binary(size));
  }
}

// Each row: what a write meets, what WriteAll reports and what the file
// then holds.
TEST(Files, WriteAllReportsWhatTheFileTook) {
  struct Case {
    const char* what;
    std::optional<platform::TOpenMode> mode;  // nothing: no open file
    std::string data;
    std::size_t written;
    int error;
  };
  const Case cases[] = {
      {"a file takes it all", platform::TOpenMode::Write, Binary(3 << 20), 3 << 20, 0},
      {"nothing to write", platform::TOpenMode::Write, "", 0, 0},
      {"a file open for reading", platform::TOpenMode::Read, "text", 0, EBADF},
      {"no open file", std::nullopt, "text", 0, EBADF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TTempDir dir;
    WriteText(dir / "f", "");
    const platform::TFile file = c.mode ? Open(dir / "f", *c.mode) : platform::TFile();
    const platform::TWriteResult result = platform::WriteAll(file, c.data);
    EXPECT_EQ(result.Written, c.written);
    EXPECT_EQ(result.Error.value(), c.error) << result.Error.message();
    EXPECT_EQ(ReadFile(dir / "f"), c.data.substr(0, c.written));
  }
}

#ifndef _WIN32
// Linux only: a forked child under a file size limit.
// Each row makes the system take only part of a write. WriteAll must go on
// with the rest and report exactly the part taken and why the rest was not.
TEST(Files, ShortWriteIsFollowedByAWriteThatSaysWhy) {
  struct Case {
    const char* what;
    std::function<int(const fs::path& folder)> body;  // runs in a child; 0: as expected
  };
  const Case cases[] = {
      {"a file size limit, as a full disk",
       [](const fs::path& folder) {
         std::signal(SIGXFSZ, SIG_IGN);
         const rlimit limit{100, 100};
         if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
         const platform::TFile file = Open(folder / "f", platform::TOpenMode::Write);
         const platform::TWriteResult result = platform::WriteAll(file, std::string(10000, 'x'));
         return result.Written == 100 && result.Error.value() == EFBIG ? 0 : 1;
       }},
      {"a full pipe that does not wait",
       [](const fs::path&) {
         int ends[2];
         if (::pipe2(ends, O_NONBLOCK | O_CLOEXEC) != 0) return 2;
         const platform::TFile reader(ends[0]);
         const platform::TFile writer(ends[1]);
         const platform::TWriteResult result = platform::WriteAll(writer, std::string(1 << 20, 'p'));
         if (result.Error.value() != EAGAIN || result.Written == 0 || result.Written >= (1u << 20)) return 1;
         std::size_t held = 0;
         char buffer[65536];
         for (ssize_t got; (got = ::read(ends[0], buffer, sizeof buffer)) > 0;) held += static_cast<std::size_t>(got);
         return held == result.Written ? 0 : 3;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TTempDir dir;
    EXPECT_EQ(test::RunInChild([&] { return c.body(dir.Path()); }), 0)
        << "1: wrong part or reason reported, 2: no setup, 3: the part reported is not the part taken";
  }
}
#endif

TEST(Files, WriteAllAtAnOffsetLeavesTheFilePositionAlone) {
  test::TTempDir dir;
  const platform::TFile file = Open(dir / "f", platform::TOpenMode::Write);
  EXPECT_FALSE(platform::WriteAll(file, "abcdef").Error);
  EXPECT_FALSE(platform::WriteAll(file, "XY", 0).Error);
  EXPECT_FALSE(platform::WriteAll(file, "gh").Error);
  EXPECT_FALSE(platform::WriteAll(file, "Z", 9).Error);  // past the end: a gap of zeros
  EXPECT_EQ(ReadFile(dir / "f"), std::string("XYcdefgh\0Z", 10));
  EXPECT_FALSE(platform::ResizeFile(file, 3));
  EXPECT_EQ(ReadFile(dir / "f"), "XYc");
}

// One write call per entry, whatever its size, and each entry at the end of
// the file, also when another writer appended meanwhile.
TEST(Files, AppendIsOneWritePerEntry) {
  if (!WriteCalls()) GTEST_SKIP() << "the kernel keeps no count of write calls";
  test::TTempDir dir;
  const platform::TFile first = Open(dir / "log", platform::TOpenMode::Append);
  const platform::TFile second = Open(dir / "log", platform::TOpenMode::Append);
  std::string expected;
  int turn = 0;
  for (const std::size_t size : {std::size_t{1}, std::size_t{4096}, std::size_t{65537}, std::size_t{1} << 20}) {
    SCOPED_TRACE(size);
    const std::string entry = std::string(size - 1, static_cast<char>('a' + turn)) + "\n";
    const platform::TFile& writer = turn++ % 2 == 0 ? first : second;
    const std::uint64_t before = WriteCalls().value_or(0);
    const platform::TWriteResult result = platform::WriteAll(writer, entry);
    const std::uint64_t after = WriteCalls().value_or(0);
    EXPECT_FALSE(result.Error) << result.Error.message();
    EXPECT_EQ(after - before, 1u);
    expected += entry;
  }
  EXPECT_EQ(ReadFile(dir / "log"), expected);
}

TEST(Files, IsRemovedTellsAFileThatLostItsName) {
  test::TTempDir dir;
  const platform::TFile file = Open(dir / "f", platform::TOpenMode::Write);
  EXPECT_FALSE(platform::IsRemoved(file));
  fs::rename(dir / "f", dir / "g");  // another name is still a name
  EXPECT_FALSE(platform::IsRemoved(file));
  fs::remove(dir / "g");
#ifndef _WIN32
  // Wine does not report a deletion pending on an open file.
  EXPECT_TRUE(platform::IsRemoved(file));
#endif
  EXPECT_TRUE(platform::IsRemoved(platform::TFile()));
}

TEST(Files, FileClosesItsHandleOnceAndOnlyItsOwn) {
  test::TTempDir dir;
  platform::TFile first = Open(dir / "a", platform::TOpenMode::Write);
  platform::TFile second = Open(dir / "b", platform::TOpenMode::Write);
  const platform::TFile::TNative firstFd = first.Native();
  const platform::TFile::TNative secondFd = second.Native();
  first = std::move(second);
  EXPECT_FALSE(IsOpenNative(firstFd));  // the one it held before
  EXPECT_EQ(first.Native(), secondFd);
  EXPECT_FALSE(second.IsOpen());
  {
    const platform::TFile moved(std::move(first));
    EXPECT_TRUE(IsOpenNative(secondFd));
  }
  EXPECT_FALSE(IsOpenNative(secondFd));
  EXPECT_FALSE(first.IsOpen());
}

#ifndef _WIN32
// Linux only: links need privileges on Windows, and hidden means a leading dot.
TEST(Files, ListFolderTellsFilesLinksAndHiddenEntries) {
  test::TTempDir dir;
  WriteText(dir / "plain.zip", "");
  WriteText(dir / ".hidden.zip", "");
  fs::create_directory(dir / "folder.zip");
  fs::create_symlink("plain.zip", dir / "link.zip");
  fs::create_symlink("folder.zip", dir / "folder-link.zip");
  fs::create_symlink("absent", dir / "dangling.zip");
  struct TKind {
    bool Regular, Link, Hidden;
  };
  const std::map<std::string, TKind> expected = {
      {"plain.zip", {true, false, false}},   {".hidden.zip", {true, false, true}},
      {"folder.zip", {false, false, false}}, {"link.zip", {true, true, false}},
      {"folder-link.zip", {false, true, false}}, {"dangling.zip", {false, true, false}},
  };
  std::map<std::string, TKind> listed;
  for (const platform::TFolderEntry& entry : platform::ListFolder(dir.Path()))
    listed[entry.Name] = {entry.IsRegularFile, entry.IsLink, entry.Hidden};
  EXPECT_EQ(listed.size(), expected.size());
  for (const auto& [name, kind] : expected) {
    SCOPED_TRACE(name);
    ASSERT_EQ(listed.count(name), 1u);
    EXPECT_EQ(listed[name].Regular, kind.Regular);
    EXPECT_EQ(listed[name].Link, kind.Link);
    EXPECT_EQ(listed[name].Hidden, kind.Hidden);
  }
  EXPECT_TRUE(platform::ListFolder(dir / "missing").empty());
}
#endif

#ifdef _WIN32
// Hidden is the file's attribute on Windows, whatever its name.
TEST(Files, ListFolderTellsHiddenByTheAttribute) {
  test::TTempDir dir;
  WriteText(dir / "plain.zip", "");
  WriteText(dir / "secret.zip", "");
  ASSERT_TRUE(::SetFileAttributesW((dir / "secret.zip").c_str(), FILE_ATTRIBUTE_HIDDEN));
  fs::create_directory(dir / "folder.zip");
  std::map<std::string, platform::TFolderEntry> byName;
  for (const platform::TFolderEntry& entry : platform::ListFolder(dir.Path())) byName[entry.Name] = entry;
  ASSERT_EQ(byName.size(), 3u);
  EXPECT_TRUE(byName["secret.zip"].Hidden);
  EXPECT_TRUE(byName["secret.zip"].IsRegularFile);
  EXPECT_FALSE(byName["plain.zip"].Hidden);
  EXPECT_FALSE(byName["folder.zip"].IsRegularFile);
  EXPECT_FALSE(byName["folder.zip"].IsLink);
}
#endif

TEST(Files, CreateFoldersMakesEveryMissingParent) {
  test::TTempDir dir;
  EXPECT_FALSE(platform::CreateFolders(dir / "a" / "b" / "c"));
  EXPECT_TRUE(fs::is_directory(dir / "a" / "b" / "c"));
  EXPECT_FALSE(platform::CreateFolders(dir / "a" / "b"));  // already there
  WriteText(dir / "file", "");
  EXPECT_TRUE(platform::CreateFolders(dir / "file" / "below"));
}

TEST(Files, ReadWholeFileStopsAtItsLimit) {
  test::TTempDir dir;
  WriteText(dir / "f", std::string(1000, 'x'));
  EXPECT_EQ(ReadWholeFile(dir / "f", 1000).size(), 1000u);
  try {
    ReadWholeFile(dir / "f", 999);
    ADD_FAILURE() << "no error";
  } catch (const std::system_error& e) {
    EXPECT_EQ(e.code(), platform::MakeFileError(platform::TFileError::TooLarge)) << e.what();
    EXPECT_NE(std::string(e.what()).find(platform::Utf8String(dir / "f")), std::string::npos) << e.what();
  }
}

TEST(Files, NewFileOfTheSameNameIsRefusedByAppendNew) {
  test::TTempDir dir;
  {
    platform::TFile first = Open(dir / "f.log", platform::TOpenMode::AppendNew);
    ASSERT_EQ(platform::WriteAll(first, "first\n").Error, std::error_code());
  }
  std::error_code error;
  const platform::TFile second = platform::OpenFile(dir / "f.log", platform::TOpenMode::AppendNew, error);
  EXPECT_FALSE(second.IsOpen());
  EXPECT_EQ(error, std::errc::file_exists);
  EXPECT_EQ(ReadFile(dir / "f.log"), "first\n");
}

TEST(Files, LockIsHeldUntilTheFileCloses) {
  test::TTempDir dir;
  platform::TFile writer = Open(dir / "f.log", platform::TOpenMode::Append);
  ASSERT_TRUE(platform::LockFile(writer));
  {
    const platform::TFile reader = Open(dir / "f.log", platform::TOpenMode::Read);
    EXPECT_FALSE(platform::LockFile(reader));
  }
  writer.Close();
  const platform::TFile reader = Open(dir / "f.log", platform::TOpenMode::Read);
  EXPECT_TRUE(platform::LockFile(reader));
}

#ifndef _WIN32
// Linux only: FIFOs, devices, modes and process ids.

// What may stand in a file's place and is never the program's file: each
// is refused at once, for every mode, without waiting for the other end.
TEST(Files, FifosAndDevicesAreRefusedWithoutWaiting) {
  struct Case {
    const char* what;
    fs::path (*make)(const fs::path& dir);
  };
  const Case cases[] = {
      {"a FIFO",
       [](const fs::path& dir) {
         EXPECT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
         return dir / "fifo";
       }},
      {"a device", [](const fs::path&) { return fs::path("/dev/zero"); }},
  };
  using platform::TOpenMode;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TTempDir dir;
    const fs::path path = c.make(dir.Path());
    // A hang here would be the fault; the child's alarm ends it.
    const int code = test::RunInChild([&] {
      ::alarm(5);
      for (const TOpenMode mode : {TOpenMode::Read, TOpenMode::Write, TOpenMode::Append}) {
        std::error_code error;
        const platform::TFile file = platform::OpenFile(path, mode, error);
        if (file.IsOpen() || error != platform::MakeFileError(platform::TFileError::NotRegularFile)) return 1;
      }
      try {
        ReadWholeFile(path, 1 << 20);
        return 2;
      } catch (const std::system_error& e) {
        return e.code() == platform::MakeFileError(platform::TFileError::NotRegularFile) ? 0 : 3;
      }
    });
    EXPECT_EQ(code, 0);
  }
}

// The files and folders the program makes are the user's alone, whatever
// umask it was started with.
TEST(Files, NewFilesAndFoldersAreTheUsersAloneWhateverTheUmask) {
  test::TTempDir dir;
  const mode_t previous = ::umask(0);
  ASSERT_FALSE(platform::CreateFolders(dir / "a" / "b"));
  { Open(dir / "a" / "b" / "w", platform::TOpenMode::Write); }
  { Open(dir / "a" / "b" / "n", platform::TOpenMode::AppendNew); }
  ReplaceFileAtomically(dir / "a" / "b" / "r", "text");
  ::umask(previous);
  for (const fs::path& folder : {dir / "a", dir / "a" / "b"}) {
    SCOPED_TRACE(folder);
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
  }
  for (const char* name : {"w", "n", "r"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(fs::status(dir / "a" / "b" / name).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
  }
}

TEST(Files, TemporariesOfKilledSavesAreRemovedAndNothingElse) {
  test::TTempDir dir;
  const fs::path target = dir / "Preferences.xml";
  WriteText(target, "settings");
  // A process id that does not run: beyond the system's limit.
  const std::vector<std::string> left = {"Preferences.xml.tmp999999999-12345", "Preferences.xml.tmp" +
                                                                                 std::to_string(::getpid()) + "-7"};
  const std::vector<std::string> kept = {
      "Preferences.xml.tmp1-12345",           // process 1 runs: its save may be under way
      "Preferences.xml.tmp999999999-",        // not the pattern
      "Preferences.xml.tmpx-1",               // not the pattern
      "Preferences.xml.bad",                  // the user's to mend
      "Other.xml.tmp999999999-1",             // another file's
      "Preferences.xml.tmp999999999-12345a",  // not the pattern
  };
  for (const auto& name : left) WriteText(dir / name, "partial");
  for (const auto& name : kept) WriteText(dir / name, "keep");
  fs::create_directory(dir / "Preferences.xml.tmp999999999-1");  // not a file
  platform::RemoveLeftTemporaries(target);
  for (const auto& name : left) EXPECT_FALSE(fs::exists(dir / name)) << name;
  for (const auto& name : kept) EXPECT_TRUE(fs::exists(dir / name)) << name;
  EXPECT_TRUE(fs::is_directory(dir / "Preferences.xml.tmp999999999-1"));
  EXPECT_EQ(ReadFile(target), "settings");
}
#endif

// Names are UTF-8 in the program; every step keeps them as they are.
TEST(Files, Utf8NamesRoundTrip) {
  test::TTempDir dir;
  for (const std::string name : {"plain.txt", "Ünïcødé — 表示", "emoji 🙂.log"}) {
    SCOPED_TRACE(name);
    const fs::path folder = dir.Path() / platform::Utf8Path(name);
    EXPECT_EQ(platform::Utf8String(folder.filename()), name);
    ASSERT_FALSE(platform::CreateFolders(folder));
    const fs::path file = folder / platform::Utf8Path(name);
    ReplaceFileAtomically(file, name);
    EXPECT_EQ(ReadWholeFile(file), name);
    const std::vector<platform::TFolderEntry> listed = platform::ListFolder(folder);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed.front().Name, name);
    EXPECT_TRUE(platform::RemoveFile(file));
    EXPECT_FALSE(platform::RemoveFile(file));
  }
}

}  // namespace
}  // namespace lumaren
