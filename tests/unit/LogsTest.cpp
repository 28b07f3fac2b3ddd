// The session log: header, entries, archive, retention, and what survives
// runs that end badly.

#include <gtest/gtest.h>

#include <zip.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "platform/Files.h"
#include "services/uFileHelpers.h"
#include "services/uLogs.h"
#include "support/TChildProcess.h"
#include "support/TTempDir.h"

namespace lumaren {
namespace {

namespace fs = std::filesystem;
using TClock = std::chrono::system_clock;

// A local wall-clock time, whatever the test machine's time zone.
TClock::time_point LocalTime(int year, int month, int day, int hour, int minute, int second) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  t.tm_isdst = -1;
  return TClock::from_time_t(std::mktime(&t));
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string ReadSessionLog() { return ReadFile(platform::Utf8Path(SessionLogFileName())); }

void WriteFile(const fs::path& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary);
  out << content;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// "stamp | severity | title | description", split at the first three bars.
struct TEntry {
  std::string Stamp, Severity, Title, Description;
};

TEntry ParseEntry(const std::string& line) {
  TEntry e;
  std::string* parts[] = {&e.Stamp, &e.Severity, &e.Title};
  std::size_t from = 0;
  for (std::string* part : parts) {
    const std::size_t bar = line.find(" | ", from);
    if (bar == std::string::npos) return {};
    *part = line.substr(from, bar - from);
    from = bar + 3;
  }
  e.Description = line.substr(from);
  return e;
}

std::vector<std::string> Descriptions(const std::string& log) {
  std::vector<std::string> out;
  for (const auto& line : Lines(log)) out.push_back(ParseEntry(line).Description);
  return out;
}

// Entry name -> content of every entry of a zip archive.
std::map<std::string, std::string> ReadZip(const fs::path& path) {
  std::map<std::string, std::string> entries;
  int error = 0;
  zip_t* archive = zip_open(platform::Utf8String(path).c_str(), ZIP_RDONLY, &error);
  if (!archive) return entries;
  for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
    zip_stat_t st;
    zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &st);
    std::string content(st.size, '\0');
    zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
    if (file) {
      zip_fread(file, content.data(), content.size());
      zip_fclose(file);
    }
    entries[st.name] = content;
  }
  zip_close(archive);
  return entries;
}

zip_uint16_t CompressionOf(const fs::path& path, const std::string& entry) {
  int error = 0;
  zip_t* archive = zip_open(platform::Utf8String(path).c_str(), ZIP_RDONLY, &error);
  zip_stat_t st;
  zip_stat_init(&st);
  if (archive) {
    zip_stat(archive, entry.c_str(), 0, &st);
    zip_close(archive);
  }
  return st.comp_method;
}

void WriteZip(const fs::path& path, const std::string& entry, const std::string& content) {
  int error = 0;
  zip_t* archive = zip_open(platform::Utf8String(path).c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  ASSERT_NE(archive, nullptr);
  zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
  ASSERT_GE(zip_file_add(archive, entry.c_str(), source, 0), 0);
  ASSERT_EQ(zip_close(archive), 0);
}

std::vector<std::string> FolderNames(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(platform::Utf8String(entry.path().filename()));
  std::sort(names.begin(), names.end());
  return names;
}

class Logs : public ::testing::Test {
 protected:
  void SetUp() override {
    FileHelpersModuleStart({"Maker Ltd", "Gizmo", "3.2.1.0", "3.0.0.0"});
    Facts.ProgramFilePath = "/opt/gizmo/bin/gizmo";
    Facts.OSName = "Test OS 7";
    Facts.CPUName = "Test CPU @ 3.00GHz";
    Facts.CPUCores = 6;
    Facts.RAMTotal = 16LL << 30;
    Facts.RAMFree = (1LL << 30) + (1LL << 29);
    Facts.ComputerName = "bench-07";
    Facts.UserName = "tester";
    Facts.Monitors = {{1234, 1920, 1080, 0, 0}, {99, 1280, 1024, -1280, -200}};
  }
  void TearDown() override {
    LogsModuleEnd();
    FileHelpersModuleEnd();
  }

  void Start(platform::TDateTimeSeparators separators = {}) {
    LogsModuleStart(platform::Utf8String(Folder), Facts, separators, [this] { return Now; });
  }

  test::TTempDir Temp;
  fs::path Folder = Temp / "state/Maker Ltd/Gizmo/logs";  // missing parents are made
  platform::TMachineFacts Facts;
  TClock::time_point Now = LocalTime(2026, 12, 11, 13, 45, 2) + std::chrono::milliseconds(123);
  const std::string Stamp = "20261211-134502";
};

TEST_F(Logs, NormalRunLeavesOneArchiveHoldingHeaderEntriesAndEnd) {
  Start();
  LogNewSession("Display data message received from desk");
  LogNewError("XML message read error");
  Now += std::chrono::seconds(75);
  LogsModuleEnd();

  ASSERT_EQ(FolderNames(Folder), std::vector<std::string>{Stamp + ".zip"});
  const auto entries = ReadZip(Folder / (Stamp + ".zip"));
  ASSERT_EQ(entries.size(), 1u);
  ASSERT_EQ(entries.begin()->first, Stamp + ".log");  // bare name, no folder
  EXPECT_EQ(CompressionOf(Folder / (Stamp + ".zip"), Stamp + ".log"), ZIP_CM_DEFLATE);

  const std::vector<std::string> expected = {
      "Start: 2026/12/11 13:45:02",
      "Gizmo 3.2.1.0",
      "File Location: /opt/gizmo/bin/gizmo",
      "OS Name: Test OS 7",
      "CPU Name: Test CPU @ 3.00GHz",
      "CPU Cores: 6",
      "RAM Total: 16 GB",
      "RAM Free: 1.5 GB",
      "Computer Name: bench-07",
      "User Name: tester",
      "Monitor 1 Handle:1234 W:1920 H:1080 L:0 T:0",
      "Monitor 2 Handle:99 W:1280 H:1024 L:-1280 T:-200",
      "Display data message received from desk",
      "XML message read error",
      "End: 2026/12/11 13:46:17",
  };
  const std::string log = entries.begin()->second;
  EXPECT_EQ(Descriptions(log), expected);

  const auto lines = Lines(log);
  ASSERT_EQ(lines.size(), expected.size());
  const TEntry first = ParseEntry(lines.front());
  EXPECT_EQ(first.Stamp, "2026/12/11 13:45:02.123");
  EXPECT_EQ(first.Severity, "Information");
  EXPECT_EQ(first.Title, "Session");
  const TEntry error = ParseEntry(lines[13]);
  EXPECT_EQ(error.Severity, "Error");
  EXPECT_EQ(error.Title, "Error");
  EXPECT_EQ(ParseEntry(lines.back()).Stamp, "2026/12/11 13:46:17.123");
}

TEST_F(Logs, StartAndEndUseTheUsersDateAndTimeSeparators) {
  Start({".", "."});
  LogsModuleEnd();
  const auto descriptions = Descriptions(ReadZip(Folder / (Stamp + ".zip"))[Stamp + ".log"]);
  ASSERT_FALSE(descriptions.empty());
  EXPECT_EQ(descriptions.front(), "Start: 2026.12.11 13.45.02");
  EXPECT_EQ(descriptions[7], "RAM Free: 1.5 GB");  // the decimal point is not the date's
  EXPECT_EQ(descriptions.back(), "End: 2026.12.11 13.45.02");
}

TEST_F(Logs, EntryIsInTheFileWhenTheCallReturnsAndStaysOnOneLine) {
  Start();
  const std::string log = SessionLogFileName();
  ASSERT_EQ(platform::Utf8Path(log), Folder / (Stamp + ".log"));
  const std::size_t headerLines = Lines(ReadFile(platform::Utf8Path(log))).size();
  EXPECT_EQ(headerLines, 12u);

  LogNewSession("first\r\nsecond\nthird \\n\x01 tab\tend");
  const auto lines = Lines(ReadFile(platform::Utf8Path(log)));
  ASSERT_EQ(lines.size(), headerLines + 1);
  EXPECT_EQ(ParseEntry(lines.back()).Description, "first\\r\\nsecond\\nthird \\\\n\\x01 tab\tend");
}

TEST_F(Logs, EntriesOutsideTheModuleAreDropped) {
  LogNewSession("before start");
  LogNewError("before start");
  EXPECT_EQ(SessionLogFileName(), "");
  Start();
  LogsModuleEnd();
  LogNewSession("after end");
  LogNewError("after end");
  LogsModuleEnd();  // a second end changes nothing
  EXPECT_EQ(SessionLogFileName(), "");
  EXPECT_EQ(FolderNames(Folder), std::vector<std::string>{Stamp + ".zip"});
  const auto log = ReadZip(Folder / (Stamp + ".zip"))[Stamp + ".log"];
  EXPECT_EQ(log.find("after end"), std::string::npos);
  EXPECT_EQ(log.find("before start"), std::string::npos);
}

#ifndef _WIN32
// Linux only: a forked child.
// Two runs in the same second never share a log: the later one takes the
// next free number, and a log held by a program that still runs is not
// archived under it.
TEST_F(Logs, StartInTheSameSecondGetsALogOfItsOwn) {
  int toParent[2], toChild[2];
  ASSERT_EQ(::pipe(toParent), 0);
  ASSERT_EQ(::pipe(toChild), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The first run: starts, writes, and is still running while the second starts.
    LogsModuleStart(platform::Utf8String(Folder), Facts, {}, [this] { return Now; });
    LogNewSession("first run");
    char byte = 1;
    if (::write(toParent[1], &byte, 1) != 1 || ::read(toChild[0], &byte, 1) != 1) _exit(1);
    LogNewSession("first run, later");
    _exit(0);  // no module end: its log stays
  }
  char byte = 0;
  ASSERT_EQ(::read(toParent[0], &byte, 1), 1);
  Start();
  LogNewSession("second run");
  EXPECT_EQ(platform::Utf8Path(SessionLogFileName()).filename(), Stamp + "-2.log");
  EXPECT_TRUE(fs::exists(Folder / (Stamp + ".log"))) << "the running program's log was archived";
  ASSERT_EQ(::write(toChild[1], &byte, 1), 1);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  LogsModuleEnd();

  const auto first = Descriptions(ReadFile(Folder / (Stamp + ".log")));
  EXPECT_EQ(std::count(first.begin(), first.end(), "first run, later"), 1);
  EXPECT_EQ(std::count(first.begin(), first.end(), "second run"), 0);
  const auto second = Descriptions(ReadZip(Folder / (Stamp + "-2.zip"))[Stamp + "-2.log"]);
  EXPECT_EQ(std::count(second.begin(), second.end(), "second run"), 1);
  EXPECT_EQ(std::count(second.begin(), second.end(), "first run"), 0);

  // The next start, the first run gone, archives its log and leaves a
  // log of its own of the next number.
  Start();
  ArchiveEarlierLogs();
  EXPECT_EQ(platform::Utf8Path(SessionLogFileName()).filename(), Stamp + "-3.log");
  LogsModuleEnd();
  EXPECT_FALSE(fs::exists(Folder / (Stamp + ".log")));
  const auto archived = Descriptions(ReadZip(Folder / (Stamp + ".zip"))[Stamp + ".log"]);
  EXPECT_EQ(std::count(archived.begin(), archived.end(), "first run, later"), 1);
  EXPECT_TRUE(fs::exists(Folder / (Stamp + "-3.zip")));
}
#endif

TEST_F(Logs, ArchiveTemporariesOfAKilledRunAreRemovedAtStart) {
  fs::create_directories(Folder / "20261210-080000.zip.abcdef");  // a folder is not a temporary
  const std::vector<std::string> leftovers = {"20261210-080000.zip.a1B2c3", "20261210-080000-2.zip.Zz9900"};
  // The user's own files, named alike, are not the program's.
  const std::vector<std::string> others = {"other.zip.XyZ789", "notes.zip.txt", "20261210-080000.zip.a1B2c",
                                           "2026121-080000.zip.a1B2c3"};
  for (const auto& name : leftovers) WriteFile(Folder / name, "partial");
  for (const auto& name : others) WriteFile(Folder / name, "keep");
  Start();
  for (const auto& name : leftovers) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(fs::exists(Folder / name));
  }
  for (const auto& name : others) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(fs::exists(Folder / name));
  }
  EXPECT_TRUE(fs::is_directory(Folder / "20261210-080000.zip.abcdef"));
}

TEST_F(Logs, PruningKeepsTheNewestOfTheProgramsOwnArchives) {
  struct Case {
    const char* what;
    int olderArchives;  // time-stamp archives of earlier runs
    int deleted;        // the oldest ones that must go
  };
  // With the current run's archive counted.
  const Case cases[] = {
      {"30 archives: 5 go", 29, 5},
      {"26 archives: 1 goes", 25, 1},
      {"25 archives: none goes", 24, 0},
      {"2 archives: none goes", 1, 0},
  };
  // Files of the user's (planted or not): never counted, never deleted.
  const char* const foreign[] = {"x.zip", ".hidden.zip", "foreign.zip", "Backup 2020.zip", "20200101-000000 copy.zip",
                                 "20200101-000000-0.zip", "20200101-000000-1.zip", "20200101-000000.ZIP"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::TTempDir temp;
    const fs::path folder = temp / "logs";
    fs::create_directories(folder / "20200101-000000-5.zip");  // a folder does not count
    for (const char* name : foreign) WriteFile(folder / name, "");
    std::vector<std::string> older;
    for (int i = 0; i < c.olderArchives; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "2025%02d%02d-120000.zip", 11 + i / 28, i % 28 + 1);
      older.push_back(name);
      WriteFile(folder / name, "");
    }
    LogsModuleStart(platform::Utf8String(folder), Facts, {}, [this] { return Now; });
    LogsModuleEnd();

    for (int i = 0; i < c.olderArchives; ++i) {
      SCOPED_TRACE(older[static_cast<std::size_t>(i)]);
      EXPECT_EQ(fs::exists(folder / older[static_cast<std::size_t>(i)]), i >= c.deleted);
    }
    for (const char* kept : foreign) {
      SCOPED_TRACE(kept);
      EXPECT_TRUE(fs::exists(folder / kept));
    }
    EXPECT_TRUE(fs::is_directory(folder / "20200101-000000-5.zip"));
    EXPECT_TRUE(fs::exists(folder / (Stamp + ".zip")));
  }
}

// The archives of one second age by their number, not by the bytes of
// their names ("-10" sorts before "-2", and both before ".zip").
TEST_F(Logs, ArchivesOfOneSecondAgeByTheirNumber) {
  fs::create_directories(Folder);
  for (const char* name : {"20251201-120000.zip", "20251201-120000-2.zip", "20251201-120000-10.zip"})
    WriteFile(Folder / name, "");
  for (int i = 0; i < 22; ++i) WriteFile(Folder / ("202512" + std::to_string(10 + i) + "-120000.zip"), "");
  Start();
  LogsModuleEnd();
  // 3 + 22 + this run = 26: the oldest goes.
  EXPECT_FALSE(fs::exists(Folder / "20251201-120000.zip"));
  EXPECT_TRUE(fs::exists(Folder / "20251201-120000-2.zip"));
  EXPECT_TRUE(fs::exists(Folder / "20251201-120000-10.zip"));
  EXPECT_TRUE(fs::exists(Folder / (Stamp + ".zip")));
}

TEST_F(Logs, FailedArchiveKeepsThePlainLog) {
  struct Case {
    const char* what;
    void (*prepare)(const fs::path& archive, const std::string& entry);
  };
  const Case cases[] = {
      {"a folder where the archive goes",
       [](const fs::path& archive, const std::string&) { fs::create_directories(archive / "inside"); }},
      {"a file that is no zip archive",
       [](const fs::path& archive, const std::string&) { WriteFile(archive, "not a zip archive"); }},
      {"an archive already holding a log of that name",
       [](const fs::path& archive, const std::string& entry) { WriteZip(archive, entry, "earlier run\n"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::TTempDir temp;
    const fs::path folder = temp / "logs";
    fs::create_directories(folder);
    const fs::path archive = folder / (Stamp + ".zip");
    LogsModuleStart(platform::Utf8String(folder), Facts, {}, [this] { return Now; });
    // In the archive's place once the run has its name.
    c.prepare(archive, Stamp + ".log");
    LogNewSession("the only copy");
    LogsModuleEnd();

    const auto descriptions = Descriptions(ReadFile(folder / (Stamp + ".log")));
    ASSERT_FALSE(descriptions.empty());
    EXPECT_EQ(descriptions[descriptions.size() - 2], "the only copy");
    EXPECT_EQ(descriptions.back().substr(0, 5), "End: ");
    // Whatever stood in the way is left as it was, and no temporary stays.
    if (fs::is_regular_file(archive)) {
      const auto entries = ReadZip(archive);
      if (!entries.empty()) {
        EXPECT_EQ(entries.at(Stamp + ".log"), "earlier run\n");
      }
    }
    for (const auto& name : FolderNames(folder)) {
      EXPECT_TRUE(name == Stamp + ".log" || name == Stamp + ".zip") << name;
    }
  }
}

// The user's folders may have any name; the program's names are UTF-8.
TEST_F(Logs, LogArchiveAndPruningWorkInAFolderWithANonAsciiName) {
  const std::string folderName = "Ünïcødé — 表示";
  const fs::path folder = Temp.Path() / fs::u8path(folderName + "/logs");
  fs::create_directories(folder);
  WriteFile(folder / "20261210-080000.zip.a1B2c3", "partial");  // left by a killed run
  std::vector<std::string> older;
  for (int i = 0; i < CON_MAX_LOG_FILES; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "202512%02d-120000.zip", i + 1);
    older.push_back(name);
    WriteFile(folder / name, "");
  }
  LogsModuleStart(platform::Utf8String(Temp.Path()) + "/" + folderName + "/logs", Facts, {}, [this] { return Now; });
  EXPECT_FALSE(fs::exists(folder / "20261210-080000.zip.a1B2c3"));
  LogNewSession("表示 received");
  LogsModuleEnd();

  // The run's archive replaces its log, and the oldest archive goes.
  EXPECT_FALSE(fs::exists(folder / (Stamp + ".log")));
  EXPECT_FALSE(fs::exists(folder / older.front()));
  EXPECT_EQ(FolderNames(folder).size(), static_cast<std::size_t>(CON_MAX_LOG_FILES));
  const auto entries = ReadZip(folder / (Stamp + ".zip"));
  ASSERT_EQ(entries.size(), 1u);
  ASSERT_EQ(entries.begin()->first, Stamp + ".log");
  const auto descriptions = Descriptions(entries.begin()->second);
  ASSERT_GE(descriptions.size(), 2u);
  EXPECT_EQ(descriptions[descriptions.size() - 2], "表示 received");
}

#ifndef _WIN32
// Linux only: a forked child.
TEST_F(Logs, LogLeftByARunWithoutModuleEndIsArchivedByTheNextStart) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A second instance turned away at start-up, or a crash: no module end.
    LogsModuleStart(platform::Utf8String(Folder), Facts, {}, [this] { return Now; });
    LogNewSession("last words");
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));

  const fs::path crashed = Folder / (Stamp + ".log");
  const std::string left = ReadFile(crashed);
  const auto descriptions = Descriptions(left);
  ASSERT_EQ(descriptions.size(), 13u);
  EXPECT_EQ(descriptions.front(), "Start: 2026/12/11 13:45:02");
  EXPECT_EQ(descriptions.back(), "last words");

  // A later run archives it as it is, and says so in its own log.
  Now += std::chrono::hours(1);
  Start();
  EXPECT_TRUE(fs::exists(crashed)) << "not in the way of the start";
  ArchiveEarlierLogs();
  EXPECT_FALSE(fs::exists(crashed));
  const auto own = Descriptions(ReadSessionLog());
  EXPECT_EQ(std::count(own.begin(), own.end(), "Log of an earlier run archived: " + Stamp + ".log"), 1);
  LogsModuleEnd();
  EXPECT_EQ(ReadZip(Folder / (Stamp + ".zip"))[Stamp + ".log"], left);
  EXPECT_TRUE(fs::exists(Folder / "20261211-144502.zip"));
  EXPECT_FALSE(fs::exists(Folder / "20261211-144502.log"));
}
#endif

#ifndef _WIN32
// Linux only: a forked child, a full tmpfs.
// A real full disk under the log: a small tmpfs in a private mount namespace,
// filled up. The log's own last page still takes a few entries, then one
// entry is cut off part way and the rest are lost; once there is room again
// the next entry must start a line of its own, and stderr must have heard of
// the loss once, not once per entry.
TEST_F(Logs, FullDiskLosesEntriesSaysSoOnceAndTheNextEntryStartsItsOwnLine) {
  fs::create_directories(Folder);
  const fs::path keptLog = Temp / "kept.log";
  const fs::path keptStderr = Temp / "stderr.txt";
  constexpr int CON_Entries = 200;  // far more than the slack of one page holds
  const int code = test::RunInChild([&] {
    const std::string reason = test::MountPrivateTmpfs(platform::Utf8String(Folder), 64 * 1024);
    if (!reason.empty()) {
      std::fprintf(stderr, "%s\n", reason.c_str());
      return test::CON_ChildSkipped;
    }
    const int err = ::open(keptStderr.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (err < 0 || ::dup2(err, STDERR_FILENO) < 0) return 2;
    // Every entry on its own line, however many in one second.
    LogsModuleStart(platform::Utf8String(Folder), Facts, {}, [this] { return Now; }, TLogLimits{CON_Entries + 10});
    if (!test::FillFileSystem(platform::Utf8String(Folder))) return 3;
    for (int i = 0; i < CON_Entries; ++i) LogNewSession("entry " + std::to_string(i));
    fs::remove(Folder / "filler");
    LogNewSession("after");
    // The tmpfs goes with the child; the parent reads the copy.
    fs::copy_file(Folder / (Stamp + ".log"), keptLog);
    LogsModuleEnd();
    return 0;
  });
  if (code == test::CON_ChildSkipped) GTEST_SKIP() << "no private tmpfs can be mounted here (needs root)";
  ASSERT_EQ(code, 0) << "2: stderr not redirected, 3: the disk did not fill";

  const auto lines = Lines(ReadFile(keptLog));
  ASSERT_FALSE(lines.empty());
  // Glued to a cut-off entry, the stamp would carry that entry's start.
  EXPECT_EQ(ParseEntry(lines.back()).Stamp, "2026/12/11 13:45:02.123") << lines.back();
  EXPECT_EQ(ParseEntry(lines.back()).Description, "after") << lines.back();
  // Every line is a whole entry but the one the disk cut off; the entries
  // that made it are the first ones, in order.
  int cut = 0;
  int kept = 0;
  for (const std::string& line : lines) {
    const TEntry entry = ParseEntry(line);
    if (entry.Title != "Session") {
      ++cut;
      continue;
    }
    if (entry.Description.rfind("entry ", 0) == 0) {
      EXPECT_EQ(entry.Description, "entry " + std::to_string(kept)) << line;
      ++kept;
    }
  }
  EXPECT_LE(cut, 1);
  EXPECT_LT(kept, CON_Entries) << "the disk never filled under the log";

  const auto messages = Lines(ReadFile(keptStderr));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("cannot write to the session log"), std::string::npos) << messages[0];
  EXPECT_NE(messages[0].find("No space left on device"), std::string::npos) << messages[0];
}
#endif

TEST_F(Logs, LogThatCannotBeOpenedDropsEntriesWithoutFailing) {
  fs::create_directories(Temp.Path() / "state");
  WriteFile(Temp / "state/logs", "a file where the folder should be");
  LogsModuleStart(platform::Utf8String(Temp / "state/logs"), Facts, {}, [this] { return Now; });
  LogNewSession("goes nowhere");
  LogNewError("goes nowhere");
  LogsModuleEnd();
  EXPECT_EQ(ReadFile(Temp / "state/logs"), "a file where the folder should be");
}

}  // namespace
}  // namespace lumaren

namespace lumaren {
namespace {

// What the log on disk says, entry by entry, with the summed ones split.
struct TLogCounts {
  std::map<std::string, std::uint64_t> Calls;  // text -> calls the entries stand for
  std::size_t Entries = 0;
};

TLogCounts CountEntries(const std::string& log) {
  TLogCounts counts;
  for (const std::string& description : Descriptions(log)) {
    const TLoggedCount split = SplitLoggedCount(description);
    counts.Calls[split.Text] += split.Count;
    ++counts.Entries;
  }
  return counts;
}

TEST(LogLimits, SummedTextsSplitBackIntoTextAndCount) {
  struct TCase {
    const char* text;
    const char* logged;
    std::uint64_t count;
  };
  const TCase cases[] = {
      {"Params Set message received from Display (2 times)", "Params Set message received from Display", 2},
      {"X (9999999999999999999 times)", "X", 9999999999999999999ull},
      {"X (1 times)", "X (1 times)", 1},  // never written: a count is at least 2
      {"X (0 times)", "X (0 times)", 1},
      {"X ( times)", "X ( times)", 1},
      {"X (12 time)", "X (12 time)", 1},
      {"(5 times)", "(5 times)", 1},
      {"X (99999999999999999999 times)", "X (99999999999999999999 times)", 1},  // too large to be ours
      {"Plain text", "Plain text", 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.text);
    const TLoggedCount split = SplitLoggedCount(c.text);
    EXPECT_EQ(split.Text, c.logged);
    EXPECT_EQ(split.Count, c.count);
  }
  EXPECT_EQ(SummedLogText("T", 1), "T");
  EXPECT_EQ(SummedLogText("T", 7), "T (7 times)");
  EXPECT_EQ(SplitLoggedCount(SummedLogText("T", 7)).Count, 7u);
}

// Up to the rate every call is its own entry, as always; past it the rest
// of the second is summed per text once the second is over, and the sums
// always give the number of calls.
TEST_F(Logs, PastTheRateEntriesOfOneTextAreSummedPerSecond) {
  Start();
  const std::size_t header = 12;
  const std::string ack = "Acknowledge message received from Display";
  const std::string data = "Display data message received from Display";
  const std::string error = "XML message read error";

  // 49 then 1: exactly the rate, nothing summed.
  for (int i = 0; i < CON_LogEntriesPerSecond - 1; ++i) LogNewSession(ack);
  LogNewError(error);
  EXPECT_EQ(CountEntries(ReadSessionLog()).Entries, header + CON_LogEntriesPerSecond);

  // The next second: a burst of 1,000 in three kinds.
  Now += std::chrono::seconds(1);
  for (int i = 0; i < 1000; ++i) {
    if (i % 10 == 0)
      LogNewError(error);
    else if (i % 2 == 0)
      LogNewSession(data);
    else
      LogNewSession(ack);
  }
  // The first 50 are written, the rest held until the second is over.
  EXPECT_EQ(CountEntries(ReadSessionLog()).Entries, header + 2 * CON_LogEntriesPerSecond);
  LogFlush();  // still the same second: nothing yet
  EXPECT_EQ(CountEntries(ReadSessionLog()).Entries, header + 2 * CON_LogEntriesPerSecond);
  Now += std::chrono::milliseconds(900);
  LogFlush();
  const std::string log = ReadSessionLog();
  const TLogCounts counts = CountEntries(log);
  EXPECT_EQ(counts.Entries, header + 2 * CON_LogEntriesPerSecond + 3);
  EXPECT_EQ(counts.Calls.at(ack), CON_LogEntriesPerSecond - 1 + 500u);
  EXPECT_EQ(counts.Calls.at(data), 400u);
  EXPECT_EQ(counts.Calls.at(error), 1 + 100u);
  // The sums keep their severity and carry " (N times)" with N >= 2.
  const auto lines = Lines(log);
  const TEntry lastError = ParseEntry(lines[lines.size() - 3]);
  EXPECT_EQ(lastError.Severity, "Error");
  EXPECT_EQ(lastError.Title, "Error");
  EXPECT_EQ(lastError.Description, error + " (" + std::to_string(100 - 5) + " times)");

  // A quiet second later: entries as they come again.
  Now += std::chrono::seconds(1);
  LogNewSession(ack);
  EXPECT_EQ(Descriptions(ReadSessionLog()).back(), ack);
}

// Held sums that no flush reached are written before the end entry.
TEST_F(Logs, HeldSumsAreWrittenBeforeTheEndEntry) {
  Start();
  for (int i = 0; i < CON_LogEntriesPerSecond + 5; ++i) LogNewSession("tick");
  LogsModuleEnd();
  const auto entries = ReadZip(Folder / (Stamp + ".zip"));
  ASSERT_EQ(entries.size(), 1u);
  const auto descriptions = Descriptions(entries.begin()->second);
  ASSERT_GE(descriptions.size(), 2u);
  EXPECT_EQ(descriptions[descriptions.size() - 2], "tick (5 times)");
  EXPECT_EQ(descriptions.back().rfind("End: ", 0), 0u) << descriptions.back();
  EXPECT_EQ(CountEntries(entries.begin()->second).Calls.at("tick"), CON_LogEntriesPerSecond + 5u);
}

// Many different texts in one flooded second: memory stays bounded, so past
// CON_MaxHeldLogTexts they are written as they come; nothing is lost.
TEST_F(Logs, DifferentTextsBeyondTheHeldBoundAreWrittenAsTheyCome) {
  Start();
  const int texts = static_cast<int>(CON_MaxHeldLogTexts) + 100;
  for (int i = 0; i < CON_LogEntriesPerSecond; ++i) LogNewSession("fill");
  for (int round = 0; round < 2; ++round)
    for (int i = 0; i < texts; ++i) LogNewSession("text " + std::to_string(i));
  const std::size_t before = CountEntries(ReadSessionLog()).Entries;
  // 100 texts found no place in either round.
  EXPECT_EQ(before, 12 + CON_LogEntriesPerSecond + 200u);
  Now += std::chrono::seconds(1);
  LogFlush();
  const TLogCounts counts = CountEntries(ReadSessionLog());
  EXPECT_EQ(counts.Entries, before + CON_MaxHeldLogTexts);
  for (int i = 0; i < texts; ++i) EXPECT_EQ(counts.Calls.at("text " + std::to_string(i)), 2u) << i;
}

// The size limit: one entry says the log is full, later entries are only
// counted, the end entry gives the count, and the file stays within the
// limit with the header and the end entry in it.
TEST_F(Logs, FullLogCountsWhatItNoLongerWrites) {
  constexpr std::uint64_t CON_Limit = 96 * 1024;
  LogsModuleStart(platform::Utf8String(Folder), Facts, {}, [this] { return Now; }, TLogLimits{1000000, CON_Limit});
  const std::string text(100, 'x');
  std::uint64_t calls = 0;
  while (ReadSessionLog().find("Log full") == std::string::npos && calls < 100000) {
    LogNewSession(text);
    ++calls;
  }
  const std::string atFull = ReadSessionLog();
  for (int i = 0; i < 500; ++i) LogNewSession(text);
  LogNewError("XML message read error");
  EXPECT_EQ(ReadSessionLog(), atFull) << "the full log grew";
  Now += std::chrono::seconds(3);
  LogsModuleEnd();

  const auto entries = ReadZip(Folder / (Stamp + ".zip"));
  ASSERT_EQ(entries.size(), 1u);
  const std::string log = entries.begin()->second;
  EXPECT_LE(log.size(), CON_Limit);
  const auto descriptions = Descriptions(log);
  EXPECT_EQ(descriptions.front().rfind("Start: ", 0), 0u);
  const TLogCounts counts = CountEntries(log);
  const std::uint64_t written = counts.Calls.at(text);
  EXPECT_EQ(written, calls - 1);  // the call that found the log full is counted
  ASSERT_GE(descriptions.size(), 2u);
  EXPECT_EQ(descriptions[descriptions.size() - 2].rfind("Log full at ", 0), 0u) << descriptions[descriptions.size() - 2];
  EXPECT_EQ(descriptions.back(), "End: 2026/12/11 13:45:05 (log full: " + std::to_string(1 + 500 + 1) +
                                     " entries counted but not written)");
}

}  // namespace
}  // namespace lumaren
