/*
 * Runs the display program as a child process in a temporary folder tree and reads back what it
 * leaves there. The constructor makes the folders, WritePreferences and the environment calls
 * prepare a start, and Start launches the program with its XDG variables pointed into the tree.
 * Start also records the plain logs already present, which LogEntries uses to pick this run's log
 * for the waiting and counting helpers. Runs made by InSameFolders share the tree through a shared
 * pointer and differ only by run number.
 */
#include "support/node/TNodeProcess.h"

#include <QProcessEnvironment>
#include <QString>

#include <gtest/gtest.h>
#include <pugixml.hpp>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>

#include "support/qt/TEventWait.h"

namespace fs = std::filesystem;

namespace lumaren::test {

namespace {

// The program's folders below the XDG folders: company, then product.
const char* const CON_ProgramFolder = "Tivora/Lumaren";

QString Q(const fs::path& path) { return QString::fromStdString(path.string()); }

// Permissions are set after creation, so an existing folder is also reduced to owner-only access;
// only the last folder of the path gets them.
void MakeFolder(const fs::path& path, fs::perms perms = fs::perms::owner_all) {
  fs::create_directories(path);
  fs::permissions(path, perms);
}

}  // namespace

// A file that cannot be opened gives an empty string; binary mode keeps carriage returns for
// ParseLog to strip.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The first three " | "-separated parts are taken in order and the rest is left as Text, so "s |
// Info | Session | a | b" gives Text "a | b". With fewer than three separators the whole line
// becomes Text and the other parts stay empty.
TLogEntry ParseLogLine(const std::string& line) {
  TLogEntry entry;
  std::string* parts[] = {&entry.Stamp, &entry.Severity, &entry.Title};
  std::size_t from = 0;
  for (std::string* part : parts) {
    const std::size_t bar = line.find(" | ", from);
    if (bar == std::string::npos) return TLogEntry{"", "", "", line};
    *part = line.substr(from, bar - from);
    from = bar + 3;
  }
  entry.Text = line.substr(from);
  return entry;
}

std::vector<TLogEntry> ParseLog(const std::string& text) {
  std::vector<TLogEntry> entries;
  std::istringstream in(text);
  std::string line;
  // A trailing carriage return is stripped so CRLF files parse alike, and blank lines yield no
  // entry.
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) entries.push_back(ParseLogLine(line));
  }
  return entries;
}

TNodeProcess::TNodeProcess() : FRoot(std::make_shared<TTempDir>()), FWorkDir(*FRoot / "work") {
  MakeFolder(*FRoot / "config");
  MakeFolder(*FRoot / "state");
  MakeFolder(*FRoot / "runtime");  // the runtime folder must be private to the user
  MakeFolder(FWorkDir);
}

// folders arrives as a copy of another run's pointer and is moved into FRoot, so use_count counts
// every live run in the tree, this one included; minus one gives 1 for the first run beside the
// original (run 0), and 2 for a third while both others live.
TNodeProcess::TNodeProcess(std::shared_ptr<TTempDir> folders)
    : FRoot(std::move(folders)), FWorkDir(*FRoot / "work"), FRun(static_cast<int>(FRoot.use_count()) - 1) {}

std::unique_ptr<TNodeProcess> TNodeProcess::InSameFolders() const {
  return std::unique_ptr<TNodeProcess>(new TNodeProcess(FRoot));
}

// Gives names such as "stdout-0.txt" or "stderr-1.txt" in the root, so runs sharing folders keep
// separate output.
fs::path TNodeProcess::OutputFile(const char* stream) const {
  return *FRoot / (std::string(stream) + "-" + std::to_string(FRun) + ".txt");
}

// A program still running is killed by pid with SIGKILL and waited for up to five seconds; its
// output is printed only if it was started and the current test has failed.
TNodeProcess::~TNodeProcess() {
  if (Running()) {
    ::kill(static_cast<pid_t>(FPid), SIGKILL);
    FProcess.waitForFinished(5000);
  }
  if (FPid != 0 && ::testing::Test::HasFailure()) {
    std::cerr << "---- output of lumaren (pid " << FPid << ") ----\n" << Output() << "---- end of output ----\n";
  }
}

fs::path TNodeProcess::PreferencesFile() const { return *FRoot / "config" / CON_ProgramFolder / "Preferences.xml"; }

fs::path TNodeProcess::LastMessageFile() const { return *FRoot / "state" / CON_ProgramFolder / "UDPRead.xml"; }

fs::path TNodeProcess::LogDir() const { return *FRoot / "state" / CON_ProgramFolder / "logs"; }

void TNodeProcess::WritePreferences(const TNodePreferences& prefs) {
  pugi::xml_document doc;
  auto decl = doc.append_child(pugi::node_declaration);
  decl.append_attribute("version") = "1.0";
  decl.append_attribute("encoding") = "UTF-8";
  auto root = doc.append_child("Settings");
  auto network = root.append_child("Network");
  network.append_child("DiscoveryPort").text() = prefs.DiscoveryPort;
  network.append_child("LocalPort").text() = prefs.LocalPort;
  auto options = root.append_child("Options");
  options.append_child("NodeName").text() = prefs.NodeName.c_str();
  options.append_child("Group").text() = prefs.Group;
  options.append_child("HeartbeatInterval").text() = prefs.HeartbeatInterval;
  auto font = options.append_child("Font");
  font.append_attribute("Name") = "Courier New";
  font.append_attribute("FontColour") = prefs.FontColour.c_str();
  font.append_attribute("BGColour") = prefs.BgColour.c_str();
  // Kiosk flags are written as -1 when on and left out entirely when off.
  if (prefs.FullScreen) options.append_child("FullScreen").text() = -1;
  if (prefs.StayOnTop) options.append_child("StayOnTop").text() = -1;
  if (prefs.HidePointer) options.append_child("HidePointer").text() = -1;
  fs::create_directories(PreferencesFile().parent_path());
  if (!doc.save_file(PreferencesFile().c_str())) throw std::runtime_error("cannot write the preferences");
}

void TNodeProcess::SetEnvironment(const std::string& name, const std::string& value) {
  FEnvironment.emplace_back(name, value);
}

void TNodeProcess::UnsetEnvironment(const std::string& name) { FEnvironment.emplace_back(name, std::nullopt); }

void TNodeProcess::Start(bool recordFrames) {
  // Taken before the launch so LogEntries can tell this run's log from older ones in shared
  // folders.
  FLogsBefore = LogFiles(".log");
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("HOME", Q(FRoot->Path()));
  env.insert("XDG_CONFIG_HOME", Q(*FRoot / "config"));
  env.insert("XDG_STATE_HOME", Q(*FRoot / "state"));
  env.insert("XDG_RUNTIME_DIR", Q(*FRoot / "runtime"));
  // An inherited value is dropped so frames are recorded only when recordFrames asks for it.
  env.remove("QT_DEBUG_BACKINGSTORE");
  if (recordFrames) {
    env.insert("QT_QPA_PLATFORM", "minimal");
    env.insert("QT_DEBUG_BACKINGSTORE", "1");
  } else {
    env.insert("QT_QPA_PLATFORM", "offscreen");
  }
  // Applied last and in call order, so a queued variable overrides the run's own folders and
  // platform, and a later call for the same name wins.
  for (const auto& [name, value] : FEnvironment) {
    if (value)
      env.insert(Q(name), Q(*value));
    else
      env.remove(Q(name));
  }
  FProcess.setProcessEnvironment(env);
  FProcess.setWorkingDirectory(Q(FWorkDir));
  FProcess.setStandardOutputFile(Q(OutputFile("stdout")));
  FProcess.setStandardErrorFile(Q(OutputFile("stderr")));
  FProcess.setStandardInputFile(QProcess::nullDevice());
  // Should the test process die, its node goes with it instead of running on.
  FProcess.setChildProcessModifier([umask = Umask, brokenStderr = BrokenStderr] {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // Umask and BrokenStderr are captured by value when Start runs; the lambda runs in the child
    // before the program is executed, so the mask affects only the child.
    if (umask) ::umask(static_cast<mode_t>(*umask));
    if (brokenStderr) {
      int fds[2];
      // Both pipe ends are closed once the write end has replaced stderr, so no reader remains and
      // writes to stderr meet a broken pipe.
      if (::pipe(fds) == 0) {
        ::dup2(fds[1], STDERR_FILENO);
        ::close(fds[0]);
        ::close(fds[1]);
      }
    }
  });
  // A program that has not started within ten seconds throws with Qt's error text.
  FProcess.start(QStringLiteral(LUMAREN_EXE), {});
  if (!FProcess.waitForStarted(10000))
    throw std::runtime_error("lumaren did not start: " + FProcess.errorString().toStdString());
  FPid = FProcess.processId();
}

bool TNodeProcess::Running() const { return FProcess.state() != QProcess::NotRunning; }

// A program that has already ended is not waited for; a crash exit, such as an end by signal,
// reports -1 instead of Qt's exit code.
std::optional<int> TNodeProcess::WaitForExit(std::chrono::milliseconds timeout) {
  if (Running() && !FProcess.waitForFinished(static_cast<int>(timeout.count()))) return std::nullopt;
  if (FProcess.exitStatus() == QProcess::CrashExit) return -1;
  return FProcess.exitCode();
}

std::string TNodeProcess::Output() const { return ReadFile(OutputFile("stdout")) + ReadFile(OutputFile("stderr")); }

std::vector<fs::path> TNodeProcess::LogFiles(const std::string& extension) const {
  std::vector<fs::path> files;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(LogDir(), ec)) {
    if (entry.path().extension() == extension) files.push_back(entry.path());
  }
  // "yyyymmdd-hhmmss" then "-N" for later runs of that second.
  auto key = [](const fs::path& path) {
    const std::string stem = path.stem().string();
    constexpr std::size_t stampLength = 15;
    // A stem longer than 16 characters with '-' after the stamp carries a run number, while a
    // plain stem counts as 1. So "stamp" sorts before "stamp-2", and "stamp-10" sorts after
    // "stamp-9" because the number is compared as an integer.
    const bool numbered = stem.size() > stampLength + 1 && stem[stampLength] == '-';
    return std::make_pair(stem.substr(0, stampLength), numbered ? std::stoi(stem.substr(stampLength + 1)) : 1);
  };
  std::sort(files.begin(), files.end(), [&](const fs::path& a, const fs::path& b) { return key(a) < key(b); });
  return files;
}

std::vector<TLogEntry> TNodeProcess::LogEntries() const {
  // The run's log is the first that was not there before its start; runs
  // started later in the same folders sort after it, also in the same
  // second.
  const auto logs = LogFiles(".log");
  if (logs.empty()) return {};
  for (const fs::path& log : logs) {
    // The first file in time order that is absent from FLogsBefore belongs to this run; when every
    // log predates the start, the newest one is used.
    if (std::find(FLogsBefore.begin(), FLogsBefore.end(), log) == FLogsBefore.end()) return ParseLog(ReadFile(log));
  }
  return ParseLog(ReadFile(logs.back()));
}

bool TNodeProcess::WaitForLogEntry(const std::function<bool(const TLogEntry&)>& match,
                                   std::chrono::milliseconds timeout) {
  return ProcessEventsUntil(
      [&] {
        // Each check rereads and reparses the whole file, so entries written between checks are
        // still seen.
        const auto entries = LogEntries();
        return std::any_of(entries.begin(), entries.end(), match);
      },
      timeout);
}

bool TNodeProcess::WaitForLogEntry(const std::string& title, const std::string& text,
                                   std::chrono::milliseconds timeout) {
  return WaitForLogEntry([&](const TLogEntry& e) { return e.Title == title && e.Text == text; }, timeout);
}

int TNodeProcess::CountLogEntries(const std::string& title, const std::string& text) const {
  const auto entries = LogEntries();
  return static_cast<int>(std::count_if(entries.begin(), entries.end(),
                                        [&](const TLogEntry& e) { return e.Title == title && e.Text == text; }));
}

// An archive that libzip cannot open yields an empty list, and an entry whose stat fails is
// skipped.
std::vector<std::pair<std::string, std::string>> ReadZipEntries(const fs::path& archive) {
  std::vector<std::pair<std::string, std::string>> entries;
  int error = 0;
  zip_t* zip = zip_open(archive.c_str(), ZIP_RDONLY, &error);
  if (!zip) return entries;
  for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) {
    zip_stat_t st;
    if (zip_stat_index(zip, static_cast<zip_uint64_t>(i), 0, &st) != 0) continue;
    // The buffer is sized from the stat and then shrunk to what zip_fread returned, or to empty on
    // a read error.
    std::string content(st.size, '\0');
    if (zip_file_t* file = zip_fopen_index(zip, static_cast<zip_uint64_t>(i), 0)) {
      const zip_int64_t read = zip_fread(file, content.data(), content.size());
      content.resize(read < 0 ? 0 : static_cast<std::size_t>(read));
      zip_fclose(file);
    }
    entries.emplace_back(st.name, content);
  }
  zip_close(zip);
  return entries;
}

}  // namespace lumaren::test
