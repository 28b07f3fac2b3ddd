// The preferences record and its file: defaults, every fallback of the
// reader, the exact shape of the written file, and a save that can fail
// without harming the file that was there.

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#ifndef _WIN32
#include <sys/resource.h>
#endif

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "config/uPreferences.h"
#include "platform/Files.h"
#include "support/TChildProcess.h"
#include "support/TFakeFormWindow.h"
#include "support/TLogCapture.h"
#include "support/TTempDir.h"

namespace lumaren {
namespace {

namespace fs = std::filesystem;
using platform::ReadWholeFile;

// Binary mode writes the bytes exactly, with no newline translation, so the shape and damaged-file
// checks compare what was really written.
void WriteText(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// Directory order is unspecified, so names are sorted before comparing; they come back as UTF-8 to
// match the program's own names.
std::vector<std::string> FolderNames(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(platform::Utf8String(entry.path().filename()));
  std::sort(names.begin(), names.end());
  return names;
}

// True when one single text holds every part; parts spread over two texts do not count, and an
// empty list of texts gives false.
bool AnyContains(const std::vector<std::string>& texts, std::initializer_list<std::string> parts) {
  for (const auto& text : texts) {
    bool all = true;
    for (const auto& part : parts) all = all && text.find(part) != std::string::npos;
    if (all) return true;
  }
  return false;
}

class PreferencesTest : public ::testing::Test {
 protected:
  test::TLogCapture log;
  test::TTempDir dir;
  test::TFakeFormWindow window;
  // TPreferences keeps the address of this pointer, not the window, so a test can later set slot
  // to null or to another window and the record sees it.
  platform::TFormWindow* slot = &window;
  // Members are built in declaration order, so slot and window exist before the record, and dir
  // before file.
  TPreferences prefs{&slot};
  fs::path file = dir / CON_PreferencesFileName;

  void SetUp() override { prefs.FileName = platform::Utf8String(file); }

  // Loads a file holding exactly text.
  void LoadText(const std::string& text) {
    WriteText(file, text);
    prefs.Load();
  }

  // The values LoadDefaults gives; the adapter, FileName, the placement and Modified are left out
  // because LoadDefaults leaves them alone.
  void ExpectDefaults(const TPreferences& p) {
    EXPECT_EQ(p.BgColour, 0);
    EXPECT_EQ(p.FontColour, 0xFFFFFF);
    EXPECT_EQ(p.FontName, "Courier New");
    EXPECT_EQ(p.Group(), 1);
    EXPECT_EQ(p.HeartbeatInterval, 1000);
    EXPECT_EQ(p.DiscoveryPort, 1965);
    EXPECT_EQ(p.LocalPort, 0);
    EXPECT_EQ(p.NodeName(), "Lumaren");
  }
};

TEST_F(PreferencesTest, BeforeTheFirstLoadEveryFieldIsEmpty) {
  // A record not yet loaded holds zeros and empty strings; only the placement has its own
  // defaults.
  TPreferences fresh(&slot);
  EXPECT_EQ(fresh.NodeName(), "");
  EXPECT_EQ(fresh.Group(), 0);
  EXPECT_EQ(fresh.BgColour, 0);
  EXPECT_EQ(fresh.FontColour, 0);
  EXPECT_EQ(fresh.FontName, "");
  EXPECT_EQ(fresh.DiscoveryPort, 0);
  EXPECT_EQ(fresh.LocalPort, 0);
  EXPECT_EQ(fresh.HeartbeatInterval, 0);
  EXPECT_EQ(fresh.FileName, "");
  EXPECT_EQ(fresh.NetworkAdapter, "");
  EXPECT_FALSE(fresh.Modified());
  // The placement starts usable, from its Default values.
  EXPECT_EQ(fresh.MainFormPos.Height, 300);
  EXPECT_EQ(fresh.MainFormPos.Width, 400);
}

TEST_F(PreferencesTest, LoadDefaultsLeavesAdapterFileNamePlacementAndModified) {
  prefs.NetworkAdapter = "eth0";
  prefs.MainFormPos.Left = 77;
  // LoadDefaults does not clear Modified; a successful load or save does, as later tests show.
  prefs.SetModified(true);
  prefs.LoadDefaults();
  ExpectDefaults(prefs);
  EXPECT_EQ(prefs.NetworkAdapter, "eth0");
  EXPECT_EQ(prefs.FileName, platform::Utf8String(file));
  EXPECT_EQ(prefs.MainFormPos.Left, 77);
  EXPECT_TRUE(prefs.Modified());
}

TEST_F(PreferencesTest, LoadWithoutAFileGivesTheDefaultsAndReportsNothing) {
  // An empty FileName and a path with no file behind it both count as no file: the defaults are
  // taken, the adapter and placement are kept, Modified stays as it was, and nothing is logged.
  for (const std::string& name : {std::string(), platform::Utf8String(file)}) {
    SCOPED_TRACE("FileName: " + name);
    prefs.FileName = name;
    prefs.SetNodeName("Other");
    prefs.NetworkAdapter = "eth0";
    prefs.MainFormPos.Top = -9;
    prefs.SetModified(true);
    prefs.Load();
    ExpectDefaults(prefs);
    EXPECT_EQ(prefs.NetworkAdapter, "eth0");
    EXPECT_EQ(prefs.MainFormPos.Top, -9);
    EXPECT_TRUE(prefs.Modified());
  }
  EXPECT_TRUE(log.Errors().empty());
}

TEST_F(PreferencesTest, SaveThenLoadRestoresEveryField) {
  struct Case {
    TColor font, bg;
  };
  // Font and background swap between black and white, plus one mixed pair, so no colour can come
  // back right by falling to a default.
  for (const Case c : {Case{0, 0xFFFFFF}, Case{0xFFFFFF, 0}, Case{0x123456, 0xABCDEF}}) {
    SCOPED_TRACE(c.font);
    prefs.LoadDefaults();
    // A CR LF and a lone CR inside the name must both survive the file.
    prefs.SetNodeName("Stage left\r\nrow 2\rend");
    prefs.SetGroup(255);
    prefs.DiscoveryPort = 65535;
    prefs.LocalPort = 40123;
    // 0 is the lowest interval the reader accepts, and 255 and 65535 are the tops of the group and
    // port ranges.
    prefs.HeartbeatInterval = 0;
    // Quote, ampersand and angle brackets must be escaped in the file and restored on reading.
    prefs.NetworkAdapter = "enp3s0 \"wired\" & <more>";
    prefs.FontName = "DejaVu Sans Mono";
    prefs.FontColour = c.font;
    prefs.BgColour = c.bg;
    prefs.MainFormPos.Top = -20;
    prefs.MainFormPos.Left = 1930;
    prefs.MainFormPos.Height = 480;
    prefs.MainFormPos.Width = 640;
    prefs.MainFormPos.Open = true;
    prefs.MainFormPos.Maximised = true;
    prefs.SetModified(true);
    ASSERT_TRUE(prefs.Save());
    EXPECT_FALSE(prefs.Modified());

    TPreferences loaded(&slot);
    loaded.FileName = platform::Utf8String(file);
    loaded.SetModified(true);
    loaded.Load();
    // A successful load clears Modified, unlike a load with no file.
    EXPECT_FALSE(loaded.Modified());
    EXPECT_EQ(loaded.NodeName(), "Stage left\r\nrow 2\rend");
    EXPECT_EQ(loaded.Group(), 255);
    EXPECT_EQ(loaded.DiscoveryPort, 65535);
    EXPECT_EQ(loaded.LocalPort, 40123);
    EXPECT_EQ(loaded.HeartbeatInterval, 0);
    EXPECT_EQ(loaded.NetworkAdapter, prefs.NetworkAdapter);
    EXPECT_EQ(loaded.FontName, "DejaVu Sans Mono");
    EXPECT_EQ(loaded.FontColour, c.font);
    EXPECT_EQ(loaded.BgColour, c.bg);
    EXPECT_EQ(loaded.MainFormPos.Top, -20);
    EXPECT_EQ(loaded.MainFormPos.Left, 1930);
    EXPECT_EQ(loaded.MainFormPos.Height, 480);
    EXPECT_EQ(loaded.MainFormPos.Width, 640);
    EXPECT_TRUE(loaded.MainFormPos.Open);
    EXPECT_TRUE(loaded.MainFormPos.Maximised);
  }
  EXPECT_TRUE(log.Errors().empty());
}

TEST_F(PreferencesTest, WrittenFileHasItsExactShape) {
  prefs.LoadDefaults();
  prefs.NetworkAdapter = "lan0";
  prefs.SetNodeName("A\r\nB");
  prefs.FontColour = 0x0000FF;  // red
  prefs.MainFormPos.Top = 5;
  prefs.MainFormPos.Left = -6;
  prefs.MainFormPos.Open = true;
  ASSERT_TRUE(prefs.Save());
  // Two-space indentation, Booleans as -1 and 0, colours as six hex digits with red first
  // (FontColour 0x0000FF is written FF0000), and the line break in the name in the escaped form
  // shown; the whole placement is written though only Top, Left and Open were set.
  EXPECT_EQ(ReadWholeFile(file),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<Settings>\n"
            "  <Windows>\n"
            "    <fmMain Top=\"5\" Left=\"-6\" Height=\"300\" Width=\"400\" Open=\"-1\" Maximised=\"0\" />\n"
            "  </Windows>\n"
            "  <Network>\n"
            "    <Adapter>lan0</Adapter>\n"
            "    <DiscoveryPort>1965</DiscoveryPort>\n"
            "    <LocalPort>0</LocalPort>\n"
            "  </Network>\n"
            "  <Options>\n"
            "    <NodeName>A&amp;#xD;B</NodeName>\n"
            "    <Group>1</Group>\n"
            "    <HeartbeatInterval>1000</HeartbeatInterval>\n"
            "    <Font Name=\"Courier New\" FontColour=\"FF0000\" BGColour=\"000000\" />\n"
            "  </Options>\n"
            "</Settings>\n");
}

// Off by default, in files written before the options existed too; each
// is written only when on, and reads back on its own.
TEST_F(PreferencesTest, KioskOptionsAreOffUnlessTheFileTurnsThemOn) {
  // A file from before the kiosk options lacks them, and Load turns all three off even though they
  // were on in memory.
  WriteText(file, "<Settings><Options><NodeName>Old</NodeName></Options></Settings>");
  prefs.FullScreen = prefs.StayOnTop = prefs.HidePointer = true;
  prefs.Load();
  EXPECT_FALSE(prefs.FullScreen);
  EXPECT_FALSE(prefs.StayOnTop);
  EXPECT_FALSE(prefs.HidePointer);

  struct Case {
    bool fullScreen, stayOnTop, hidePointer;
    const char* written;
  };
  const Case cases[] = {
      {true, false, false, "<FullScreen>-1</FullScreen>"},
      {false, true, false, "<StayOnTop>-1</StayOnTop>"},
      {false, false, true, "<HidePointer>-1</HidePointer>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    prefs.LoadDefaults();
    prefs.FullScreen = c.fullScreen;
    prefs.StayOnTop = c.stayOnTop;
    prefs.HidePointer = c.hidePointer;
    ASSERT_TRUE(prefs.Save());
    // Each case turns on one option, so only its element may appear, holding -1.
    const std::string text = ReadWholeFile(file);
    EXPECT_NE(text.find(c.written), std::string::npos) << text;
    // An option that is off is left out.
    EXPECT_EQ(text.find("FullScreen") != std::string::npos, c.fullScreen) << text;
    EXPECT_EQ(text.find("StayOnTop") != std::string::npos, c.stayOnTop) << text;
    EXPECT_EQ(text.find("HidePointer") != std::string::npos, c.hidePointer) << text;
    TPreferences loaded(&slot);
    loaded.FileName = platform::Utf8String(file);
    loaded.Load();
    EXPECT_EQ(loaded.FullScreen, c.fullScreen);
    EXPECT_EQ(loaded.StayOnTop, c.stayOnTop);
    EXPECT_EQ(loaded.HidePointer, c.hidePointer);
  }
  // Any number but 0 is on, as for every Boolean of the file; text is off.
  WriteText(file, "<Settings><Options><FullScreen>1</FullScreen><StayOnTop>yes</StayOnTop>"
                  "<HidePointer>0</HidePointer></Options></Settings>");
  // FullScreen 1 reads as on, yes and 0 as off, and none of them is logged.
  prefs.Load();
  EXPECT_TRUE(prefs.FullScreen);
  EXPECT_FALSE(prefs.StayOnTop);
  EXPECT_FALSE(prefs.HidePointer);
  EXPECT_TRUE(log.Errors().empty());
}

TEST_F(PreferencesTest, EmptyAdapterIsLeftOutAndReadsBackEmpty) {
  prefs.LoadDefaults();
  ASSERT_TRUE(prefs.Save());
  // With the defaults the adapter is empty and its element is not written.
  EXPECT_EQ(ReadWholeFile(file).find("Adapter"), std::string::npos);
  prefs.NetworkAdapter = "eth0";
  // The saved file has a Network element without Adapter, so loading empties the adapter set in
  // memory.
  prefs.Load();
  EXPECT_EQ(prefs.NetworkAdapter, "");
}

TEST_F(PreferencesTest, SaveBuildsANewDocument) {
  // Save writes only the elements it knows: Extra is dropped, while NodeName, which was read, is
  // written back.
  WriteText(file, "<Settings><Extra>kept?</Extra><Options><NodeName>Old</NodeName></Options></Settings>");
  prefs.Load();
  ASSERT_TRUE(prefs.Save());
  const std::string text = ReadWholeFile(file);
  EXPECT_EQ(text.find("Extra"), std::string::npos);
  EXPECT_NE(text.find("<NodeName>Old</NodeName>"), std::string::npos);
}

// Each row: a file, and what Load makes of it.
TEST_F(PreferencesTest, ReadingFallsBackPerElement) {
  // Before each case the adapter, the placement's Left and Modified are set, so a case shows
  // whether an element present, absent or damaged keeps or replaces them; the load clears Modified
  // every time.
  struct Case {
    const char* what;
    const char* xml;
    std::function<void(const TPreferences&)> check;
  };
  // The root's name is not checked. Options without a usable NodeName gives a fallback name, no
  // Options the default one; Group is clamped to 0..255, and text gives 1; the first of repeated
  // elements wins; Font counts only under Options, with six hex digits; a Network element resets
  // the adapter; fmMain's missing attributes take the placement's defaults.
  const Case cases[] = {
      {"any root name", "<Other><Options><Group>7</Group></Options></Other>",
       [](const TPreferences& p) { EXPECT_EQ(p.Group(), 7); }},
      {"Options without NodeName", "<Settings><Options/></Settings>",
       [](const TPreferences& p) { EXPECT_EQ(p.NodeName(), "Tivora"); }},
      {"blank NodeName", "<Settings><Options><NodeName> \t </NodeName></Options></Settings>",
       [](const TPreferences& p) { EXPECT_EQ(p.NodeName(), "Tivora"); }},
      {"NodeName with blanks around", "<Settings><Options><NodeName>  Hall 2 </NodeName></Options></Settings>",
       [](const TPreferences& p) { EXPECT_EQ(p.NodeName(), "Hall 2"); }},
      {"no Options at all", "<Settings/>", [](const TPreferences& p) { EXPECT_EQ(p.NodeName(), "Lumaren"); }},
      {"Group 300", "<Settings><Options><Group>300</Group></Options></Settings>",
       [](const TPreferences& p) { EXPECT_EQ(p.Group(), 255); }},
      {"Group -4", "<Settings><Options><Group>-4</Group></Options></Settings>",
       [](const TPreferences& p) { EXPECT_EQ(p.Group(), 0); }},
      {"Group text", "<Settings><Options><Group>ten</Group></Options></Settings>",
       [](const TPreferences& p) { EXPECT_EQ(p.Group(), 1); }},
      {"DiscoveryPort text", "<Settings><Network><DiscoveryPort>port</DiscoveryPort></Network></Settings>",
       [](const TPreferences& p) { EXPECT_EQ(p.DiscoveryPort, 1965); }},
      {"LocalPort absent", "<Settings><Network><DiscoveryPort>2000</DiscoveryPort></Network></Settings>",
       [](const TPreferences& p) {
         EXPECT_EQ(p.DiscoveryPort, 2000);
         EXPECT_EQ(p.LocalPort, 0);
       }},
      {"HeartbeatInterval text", "<Settings><Options><HeartbeatInterval>fast</HeartbeatInterval></Options></Settings>",
       [](const TPreferences& p) { EXPECT_EQ(p.HeartbeatInterval, 1000); }},
      {"Font under the root", R"(<Settings><Font Name="Arial" FontColour="FF0000" BGColour="FFFFFF"/></Settings>)",
       [](const TPreferences& p) {
         EXPECT_EQ(p.FontName, "Courier New");
         EXPECT_EQ(p.FontColour, 0xFFFFFF);
         EXPECT_EQ(p.BgColour, 0);
       }},
      {"FontColour FF0000 is red", R"(<Settings><Options><Font FontColour="FF0000"/></Options></Settings>)",
       [](const TPreferences& p) { EXPECT_EQ(p.FontColour, 0x0000FF); }},
      {"FontColour 808080", R"(<Settings><Options><Font FontColour="808080"/></Options></Settings>)",
       [](const TPreferences& p) { EXPECT_EQ(p.FontColour, 0x808080); }},
      {"FontColour of five digits",
       R"(<Settings><Options><Font FontColour="0000F" BGColour="12"/></Options></Settings>)",
       [](const TPreferences& p) {
         EXPECT_EQ(p.FontColour, 0xFFFFFF);
         EXPECT_EQ(p.BgColour, 0);
       }},
      {"BGColour 0000FF is blue", R"(<Settings><Options><Font BGColour="0000FF"/></Options></Settings>)",
       [](const TPreferences& p) { EXPECT_EQ(p.BgColour, 0xFF0000); }},
      {"Font without Name", R"(<Settings><Options><Font FontColour="000000"/></Options></Settings>)",
       [](const TPreferences& p) {
         EXPECT_EQ(p.FontName, "Courier New");
         EXPECT_EQ(p.FontColour, 0);
       }},
      {"Font with an empty Name", R"(<Settings><Options><Font Name=""/></Options></Settings>)",
       [](const TPreferences& p) { EXPECT_EQ(p.FontName, ""); }},
      {"the first of two elements counts",
       "<Settings><Options><Group>3</Group><Group>4</Group></Options><Options><Group>5</Group></Options></Settings>",
       [](const TPreferences& p) { EXPECT_EQ(p.Group(), 3); }},
      {"Network without Adapter empties it", "<Settings><Network/></Settings>",
       [](const TPreferences& p) { EXPECT_EQ(p.NetworkAdapter, ""); }},
      {"no Network keeps the adapter", "<Settings/>",
       [](const TPreferences& p) { EXPECT_EQ(p.NetworkAdapter, "before"); }},
      {"no Windows keeps the placement", "<Settings/>",
       [](const TPreferences& p) { EXPECT_EQ(p.MainFormPos.Left, 4321); }},
      {"Windows with the element", R"(<Settings><Windows><fmMain Left="12"/></Windows></Settings>)",
       [](const TPreferences& p) {
         EXPECT_EQ(p.MainFormPos.Left, 12);
         EXPECT_EQ(p.MainFormPos.Width, 400);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    prefs.NetworkAdapter = "before";
    prefs.MainFormPos.Left = 4321;
    prefs.SetModified(true);
    LoadText(c.xml);
    c.check(prefs);
    EXPECT_FALSE(prefs.Modified());
  }
  EXPECT_TRUE(log.Errors().empty()) << log.Errors().front();
}

TEST_F(PreferencesTest, OutOfRangePortsAndIntervalAreReplacedAndReported) {
  struct Case {
    const char* xml;
    const char* field;
    const char* value;
  };
  const Case cases[] = {
      {"<S><Network><DiscoveryPort>70000</DiscoveryPort></Network></S>", "DiscoveryPort", "70000"},
      {"<S><Network><DiscoveryPort>-1</DiscoveryPort></Network></S>", "DiscoveryPort", "-1"},
      // Announcements cannot go to port 0.
      {"<S><Network><DiscoveryPort>0</DiscoveryPort></Network></S>", "DiscoveryPort", "0"},
      {"<S><Network><LocalPort>65536</LocalPort></Network></S>", "LocalPort", "65536"},
      {"<S><Network><LocalPort>-2147483648</LocalPort></Network></S>", "LocalPort", "-2147483648"},
      {"<S><Options><HeartbeatInterval>-5</HeartbeatInterval></Options></S>", "HeartbeatInterval", "-5"},
  };
  std::size_t errors = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.xml);
    LoadText(c.xml);
    EXPECT_EQ(prefs.DiscoveryPort, 1965);
    EXPECT_EQ(prefs.LocalPort, 0);
    EXPECT_EQ(prefs.HeartbeatInterval, 1000);
    const auto logged = log.Errors();
    ASSERT_EQ(logged.size(), ++errors);
    EXPECT_TRUE(AnyContains({logged.back()}, {c.field, c.value})) << logged.back();
  }
  // The edges of the ranges are taken without a word.
  LoadText("<S><Network><DiscoveryPort>1</DiscoveryPort><LocalPort>65535</LocalPort></Network>"
           "<Options><HeartbeatInterval>0</HeartbeatInterval></Options></S>");
  // DiscoveryPort 1 and 65535, LocalPort 0 and 65535 and an interval of 0 are accepted, so port 0
  // is refused only for discovery.
  EXPECT_EQ(prefs.DiscoveryPort, 1);
  EXPECT_EQ(prefs.LocalPort, 65535);
  EXPECT_EQ(prefs.HeartbeatInterval, 0);
  LoadText("<S><Network><DiscoveryPort>65535</DiscoveryPort><LocalPort>0</LocalPort></Network></S>");
  EXPECT_EQ(prefs.DiscoveryPort, 65535);
  EXPECT_EQ(prefs.LocalPort, 0);
  EXPECT_EQ(log.Errors().size(), errors);
}

TEST_F(PreferencesTest, DamagedFileIsKeptAsideAndTheDefaultsStand) {
  const std::string damaged = "<Settings><Options><NodeName>Half";
  WriteText(file, damaged);
  prefs.SetNodeName("Before");
  prefs.SetModified(true);
  // A damaged file does not throw out of Load: it is renamed with .bad added, the defaults stand,
  // and Modified keeps its earlier value.
  EXPECT_NO_THROW(prefs.Load());
  ExpectDefaults(prefs);
  EXPECT_TRUE(prefs.Modified());
  EXPECT_EQ(FolderNames(dir.Path()), std::vector<std::string>{"Preferences.xml.bad"});
  EXPECT_EQ(ReadWholeFile(platform::Utf8Path(platform::Utf8String(file) + ".bad")), damaged);
  ASSERT_EQ(log.Errors().size(), 1u);
  // The single entry names both the file and the name it was kept under.
  EXPECT_TRUE(AnyContains(log.Errors(), {test::AsLogged(platform::Utf8String(file)), "Preferences.xml.bad"}))
      << log.Errors().front();

  // Closing writes a fresh file beside the kept one.
  ASSERT_TRUE(prefs.Save());
  // Saving writes a new file and leaves the kept one as it was.
  EXPECT_EQ(FolderNames(dir.Path()), (std::vector<std::string>{"Preferences.xml", "Preferences.xml.bad"}));
  EXPECT_EQ(ReadWholeFile(platform::Utf8Path(platform::Utf8String(file) + ".bad")), damaged);
}

// What may stand where the preferences should be and cannot be read: the
// defaults stand, an entry names the file and says it is left as it is, and
// no save of the run replaces it (the user's settings may be in it).
struct TRefusedPreferences {
  const char* Name;
  // Puts it in place; returns what must stay untouched (the file or a link's target).
  std::function<fs::path(const fs::path& file, const fs::path& dir)> Place;
};

const std::string CON_UserSettings =
    "<Settings><Options><NodeName>Users own</NodeName></Options></Settings>";

const TRefusedPreferences CON_RefusedPreferences[] = {
    {"a folder",
     [](const fs::path& file, const fs::path&) {
       fs::create_directory(file);
       return file;
     }},
    {"larger than 1 MiB",
     [](const fs::path& file, const fs::path&) {
       // The user's settings followed by CON_MaxPreferencesBytes spaces, so the file is over the
       // cap by the length of the settings.
       WriteText(file, CON_UserSettings + std::string(CON_MaxPreferencesBytes, ' '));
       return file;
     }},
#ifndef _WIN32
    {"a link",
     [](const fs::path& file, const fs::path& dir) {
       WriteText(dir / "kept.xml", CON_UserSettings);
       // The preferences path is a link to a regular file holding the user's settings; the target
       // must stay as it is.
       fs::create_symlink(dir / "kept.xml", file);
       return dir / "kept.xml";
     }},
    {"a FIFO",
     [](const fs::path& file, const fs::path&) {
       EXPECT_EQ(::mkfifo(file.c_str(), 0600), 0);
       return file;
     }},
    {"a link to a device",
     [](const fs::path& file, const fs::path&) {
       fs::create_symlink("/dev/zero", file);
       return file;
     }},
#endif
};

// symlink_status does not follow links, so a link snapshots as its own kind; a regular file is
// compared by content, anything else, a vanished path included, by its kind number.
std::string Snapshot(const fs::path& path) {
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(path, ec);
  if (fs::is_regular_file(status)) return "file " + ReadWholeFile(path);
  return "kind " + std::to_string(static_cast<int>(status.type()));
}

TEST_F(PreferencesTest, FileThatCannotBeReadIsLeftAsItIs) {
  for (const TRefusedPreferences& c : CON_RefusedPreferences) {
    SCOPED_TRACE(c.Name);
    // Each case gets its own folder, so a leftover from one cannot affect the next.
    test::TTempDir here;
    const fs::path path = here / CON_PreferencesFileName;
    const fs::path untouched = c.Place(path, here.Path());
    const std::string before = Snapshot(untouched);
    TPreferences p(&slot);
    p.FileName = platform::Utf8String(path);
    const std::size_t errors = log.Errors().size();
    p.Load();
    ExpectDefaults(p);
    EXPECT_TRUE(p.Refused());
    ASSERT_EQ(log.Errors().size(), errors + 1);
    EXPECT_TRUE(AnyContains(log.Errors(), {test::AsLogged(platform::Utf8String(path)), "left as it is"}))
        << log.Errors().back();

    // A run-time change, the periodic save and the close: the file stays.
    p.SetNodeName("Changed");
    // SaveIfChanged and both Saves are refused, the file is untouched, and the three attempts add
    // only one entry.
    EXPECT_FALSE(p.SaveIfChanged());
    EXPECT_FALSE(p.Save());
    EXPECT_FALSE(p.Save());
    EXPECT_EQ(Snapshot(untouched), before);
    EXPECT_EQ(log.Errors().size(), errors + 2) << "the refused save is reported once";
  }
}

// Saved within a second of a change: the node runs SaveIfChanged every
// second; it writes only what differs from the file, and a failure that
// lasts is reported once, while the close's own save reports again.
TEST_F(PreferencesTest, SaveIfChangedWritesOnlyChangesAndReportsALastingFailureOnce) {
  LoadText("<Settings><Options><NodeName>Lobby</NodeName></Options></Settings>");
  // What the file says already is not written again.
  WriteText(file, "marker");
  EXPECT_TRUE(prefs.SaveIfChanged());
  EXPECT_EQ(ReadWholeFile(file), "marker");

  prefs.SetNodeName("Renamed");
  EXPECT_TRUE(prefs.SaveIfChanged());
  TPreferences reread(&slot);
  reread.FileName = prefs.FileName;
  reread.Load();
  EXPECT_EQ(reread.NodeName(), "Renamed");
  EXPECT_EQ(reread.Group(), 1);

  // The folder's place taken: every period fails, one entry.
  fs::remove(file);
  fs::create_directory(file);
  prefs.SetGroup(9);
  const std::size_t errors = log.Errors().size();
  // Three periodic saves fail but log one entry; the close's Save then logs its own.
  for (int second = 0; second < 3; ++second) EXPECT_FALSE(prefs.SaveIfChanged());
  EXPECT_EQ(log.Errors().size(), errors + 1);
  EXPECT_FALSE(prefs.Save());
  EXPECT_EQ(log.Errors().size(), errors + 2);
  // Room again: saved, and a later failure is reported anew.
  fs::remove(file);
  // Once the folder is gone the pending change is written and the reported state is reset, so the
  // next failure below is logged again.
  EXPECT_TRUE(prefs.SaveIfChanged());
  reread.Load();
  EXPECT_EQ(reread.Group(), 9);
  fs::remove(file);
  fs::create_directory(file);
  prefs.SetGroup(10);
  EXPECT_FALSE(prefs.SaveIfChanged());
  EXPECT_EQ(log.Errors().size(), errors + 3);
}

TEST_F(PreferencesTest, SaveWithoutAFileNameWritesNothing) {
  prefs.LoadDefaults();
  prefs.FileName.clear();
  prefs.SetModified(true);
  int calls = 0;
  prefs.SetOnModifiedChanged([&](TPreferences&) { ++calls; });
  // With no FileName, Save returns false without writing, logging, touching Modified or calling
  // the handler.
  EXPECT_FALSE(prefs.Save());
  EXPECT_TRUE(prefs.Modified());
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(FolderNames(dir.Path()).empty());
  EXPECT_TRUE(log.Errors().empty());
}

TEST_F(PreferencesTest, ColoursWithoutAFileFormStillSave) {
  struct Case {
    TColor value;
    const char* written;
  };
  // Only the low three bytes are written, reversed into red, green and blue: 0x01123456 gives
  // 563412, its top byte ignored; -16 and the lowest TColor write the font's default.
  const Case cases[] = {
      {clNone, "FFFFFF"},       // top byte set: its red, green and blue
      {0x01123456, "563412"},
      {-16, "FFFFFF"},          // a system colour reference: the default
      {std::numeric_limits<TColor>::min(), "FFFFFF"},
  };
  prefs.LoadDefaults();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.written);
    prefs.FontColour = c.value;
    ASSERT_TRUE(prefs.Save());
    const std::string text = ReadWholeFile(file);
    EXPECT_NE(text.find(std::string("FontColour=\"") + c.written + "\""), std::string::npos) << text;
    // The value in memory is not changed by saving.
    EXPECT_EQ(prefs.FontColour, c.value);
  }
  // A negative background writes the background's default, 000000.
  prefs.BgColour = -1;
  ASSERT_TRUE(prefs.Save());
  EXPECT_NE(ReadWholeFile(file).find("BGColour=\"000000\""), std::string::npos);
}

TEST_F(PreferencesTest, FailedSaveReportsAndLeavesModified) {
  prefs.LoadDefaults();
  // The folder does not exist, so the write fails.
  prefs.FileName = platform::Utf8String(dir / "missing" / CON_PreferencesFileName);
  prefs.SetModified(true);
  EXPECT_FALSE(prefs.Save());
  EXPECT_TRUE(prefs.Modified());
  ASSERT_EQ(log.Errors().size(), 1u);
  EXPECT_NE(log.Errors().front().find(test::AsLogged(prefs.FileName)), std::string::npos) << log.Errors().front();
}

TEST_F(PreferencesTest, SaveWithoutTheWindowReportsAndDoesNotRaise) {
  prefs.LoadDefaults();
  // Save needs the window behind the slot; with none it logs one entry and returns false instead
  // of throwing, writing no file.
  slot = nullptr;
  EXPECT_FALSE(prefs.Save());
  EXPECT_FALSE(fs::exists(file));
  EXPECT_EQ(log.Errors().size(), 1u);
}

#ifndef _WIN32
// Linux only: a forked child under a file size limit or on a full tmpfs.
// A file size limit stops the write part way, as a full disk does, and
// root is not exempt from it.
TEST_F(PreferencesTest, ShortWriteKeepsTheOldFile) {
  prefs.LoadDefaults();
  ASSERT_TRUE(prefs.Save());
  const std::string old = ReadWholeFile(file);
  // The lambda runs in a forked child and its return value comes back as the exit code, so the
  // limit and the changes stay in the child and only what reached disk is seen here.
  const int code = test::RunInChild([&] {
    // Ignoring SIGXFSZ makes an over-limit write fail with an error instead of ending the process
    // with the signal.
    std::signal(SIGXFSZ, SIG_IGN);
    // 64 bytes is below the length of the default file written just before, so the new write stops
    // part way.
    const rlimit limit{64, 64};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
    prefs.SetNodeName("A new name that is never written");
    prefs.SetModified(true);
    // Save must return false and keep Modified set; codes 1 and 3 tell which did not hold, and 2
    // that the limit could not be set.
    if (prefs.Save()) return 1;
    return prefs.Modified() ? 0 : 3;
  });
  EXPECT_EQ(code, 0) << "1: reported success, 3: Modified cleared";
  // The old file is whole and nothing is left beside it, so a partial write never reaches the file
  // itself.
  EXPECT_EQ(ReadWholeFile(file), old);
  EXPECT_EQ(FolderNames(dir.Path()), std::vector<std::string>{"Preferences.xml"});
}
#endif

#ifndef _WIN32
// Linux only: a forked child under a file size limit or on a full tmpfs.
// A real full disk: a small tmpfs in a private mount namespace, filled up.
TEST_F(PreferencesTest, FullDiskKeepsTheOldFile) {
  const fs::path mountPoint = dir / "disk";
  fs::create_directory(mountPoint);
  const std::string path = platform::Utf8String(mountPoint / CON_PreferencesFileName);
  const int code = test::RunInChild([&] {
    // A 64 KiB tmpfs in the child's own mount namespace; where it cannot be mounted the child
    // exits with CON_ChildSkipped and the parent skips.
    const std::string reason = test::MountPrivateTmpfs(platform::Utf8String(mountPoint), 64 * 1024);
    if (!reason.empty()) {
      std::fprintf(stderr, "%s\n", reason.c_str());
      return test::CON_ChildSkipped;
    }
    prefs.FileName = path;
    prefs.LoadDefaults();
    if (!prefs.Save()) return 2;
    const std::string old = ReadWholeFile(path);
    // FillFileSystem must leave no room for the new save, or code 3.
    if (!test::FillFileSystem(platform::Utf8String(mountPoint))) return 3;
    prefs.SetNodeName("A new name that is never written");
    prefs.SetModified(true);
    if (prefs.Save()) return 4;
    if (!prefs.Modified()) return 5;
    if (ReadWholeFile(path) != old) return 6;
    // Only the file and the filler may remain, so the failed save left no temporary behind.
    if (FolderNames(mountPoint) != std::vector<std::string>{"Preferences.xml", "filler"}) return 7;
    TPreferences reread(&slot);
    reread.FileName = path;
    reread.Load();
    // A new record still reads the old file, which holds the default name.
    return reread.NodeName() == "Lumaren" ? 0 : 8;
  });
  if (code == test::CON_ChildSkipped) GTEST_SKIP() << "no private tmpfs can be mounted here (needs root)";
  EXPECT_EQ(code, 0) << "2: first save failed, 3: disk did not fill, 4: reported success, "
                        "5: Modified cleared, 6: old file changed, 7: temporary left, 8: old file unreadable";
  // The mount was the child's alone.
  EXPECT_TRUE(fs::is_empty(mountPoint));
}
#endif

// The user's folders may have any name; the program's names are UTF-8.
TEST_F(PreferencesTest, SaveLoadAndKeepingAsideWorkInAFolderWithANonAsciiName) {
  const std::string folderName = "Ünïcødé — 表示";
  // u8path turns UTF-8 bytes into a path, while FileName is built as plain UTF-8 text with '/'
  // separators.
  const fs::path folder = dir.Path() / fs::u8path(folderName);
  fs::create_directory(folder);
  prefs.FileName = platform::Utf8String(dir.Path()) + "/" + folderName + "/" + CON_PreferencesFileName;
  prefs.LoadDefaults();
  prefs.SetNodeName("表示 1");
  ASSERT_TRUE(prefs.Save());
  EXPECT_EQ(FolderNames(folder), std::vector<std::string>{"Preferences.xml"});

  TPreferences loaded(&slot);
  loaded.FileName = prefs.FileName;
  loaded.Load();
  EXPECT_EQ(loaded.NodeName(), "表示 1");
  EXPECT_TRUE(log.Errors().empty()) << log.Errors().front();

  const std::string damaged = "<Settings><Options>";
  // Damaging the file in that folder checks that the rename to .bad also works under the non-ASCII
  // name.
  WriteText(folder / CON_PreferencesFileName, damaged);
  loaded.Load();
  EXPECT_EQ(FolderNames(folder), std::vector<std::string>{"Preferences.xml.bad"});
  EXPECT_EQ(ReadWholeFile(folder / "Preferences.xml.bad"), damaged);
  ASSERT_EQ(log.Errors().size(), 1u);
  // The entry holds the kept file's path with the folder name in UTF-8.
  EXPECT_NE(log.Errors().front().find(folderName + "/Preferences.xml.bad"), std::string::npos) << log.Errors().front();
}

TEST_F(PreferencesTest, NodeNameIsTrimmedAndNeverEmpty) {
  // Whitespace is trimmed at both ends and an inner CR LF kept; text empty after trimming,
  // including blanks with a lone \x01, gives the fallback name.
  const std::pair<std::string, std::string> cases[] = {
      {"Hall", "Hall"},
      {"  Hall  ", "Hall"},
      {"\t\r\nHall\r\n", "Hall"},
      {"Hall 1\r\nDoor", "Hall 1\r\nDoor"},
      {"", "Tivora"},
      {" \t\r\n\x01", "Tivora"},
      {"Ünïcode ", "Ünïcode"},
  };
  for (const auto& [in, out] : cases) {
    SCOPED_TRACE(in);
    prefs.SetNodeName(in);
    EXPECT_EQ(prefs.NodeName(), out);
  }
}

TEST_F(PreferencesTest, GroupIsClamped) {
  // Values outside 0..255 are clamped, the int32 extremes included.
  const std::pair<std::int32_t, std::int32_t> cases[] = {
      {0, 0}, {255, 255}, {256, 255}, {-1, 0}, {std::numeric_limits<std::int32_t>::min(), 0},
      {std::numeric_limits<std::int32_t>::max(), 255}, {17, 17},
  };
  for (const auto& [in, out] : cases) {
    SCOPED_TRACE(in);
    prefs.SetGroup(in);
    EXPECT_EQ(prefs.Group(), out);
  }
}

TEST_F(PreferencesTest, ModifiedCallsItsHandlerOnEveryCall) {
  std::vector<bool> seen;
  // The handler receives the record itself.
  prefs.SetOnModifiedChanged([&](TPreferences& sender) {
    EXPECT_EQ(&sender, &prefs);
    seen.push_back(sender.Modified());
  });
  prefs.SetModified(true);
  // A second SetModified(true) calls the handler again though nothing changed, while LoadDefaults
  // calls it not at all.
  prefs.SetModified(true);
  prefs.LoadDefaults();  // does not touch it
  prefs.SetModified(false);
  EXPECT_EQ(seen, (std::vector<bool>{true, true, false}));
}

TEST(PreferencesModule, StartCreatesPrefsBoundToTheSlotAndEndFreesIt) {
  platform::TFormWindow* slot = nullptr;
  // The global Prefs is built with the slot's address; nothing is loaded, so the name is empty.
  PreferencesModuleStart(&slot);
  ASSERT_NE(Prefs, nullptr);
  EXPECT_EQ(Prefs->NodeName(), "");  // nothing loaded yet
  test::TFakeFormWindow window;
  window.Place({0, 10, 500, 600});
  slot = &window;  // the window comes later
  // StateSave takes the placement from the window reached through the slot set after start, here
  // Top 10.
  Prefs->MainFormPos.StateSave();
  EXPECT_EQ(Prefs->MainFormPos.Top, 10);
  PreferencesModuleEnd();
  EXPECT_EQ(Prefs, nullptr);
}

}  // namespace
}  // namespace lumaren

namespace lumaren {
namespace {

// A huge window stored by a former run (or written by hand) is limited to
// the screens when it is applied, with one entry per field, and the next
// save stores what was used.
TEST(PreferencesPlacement, HugeStoredWindowIsLimitedAndSavedSo) {
  test::TLogCapture log;
  test::TTempDir dir;
  test::TFakeFormWindow window;
  window.MinHeight = 200;
  window.MinWidth = 200;
  platform::TFormWindow* slot = &window;
  // The fake window's screens give the 1080 by 1920 limit seen below.
  TPreferences prefs{&slot};
  prefs.FileName = platform::Utf8String(dir / CON_PreferencesFileName);
  WriteText(dir / CON_PreferencesFileName,
            R"(<Settings><Windows><fmMain Top="0" Left="0" Height="100000" Width="100000" Maximised="-1"/>)"
            R"(</Windows></Settings>)");
  prefs.Load();
  // Load stores the size as read, with no limit.
  EXPECT_EQ(prefs.MainFormPos.Height, 100000);  // read as it stands; applying limits it
  // StateLoad applies the placement to the window, limiting each size to what the screens show and
  // logging one entry per limited field.
  prefs.MainFormPos.StateLoad();
  EXPECT_EQ(window.Restored().Height, 1080);
  EXPECT_EQ(window.Restored().Width, 1920);
  EXPECT_EQ(log.Errors(), (std::vector<std::string>{"Window Height 100000 is beyond what the screens show; 1080 used",
                                                    "Window Width 100000 is beyond what the screens show; 1920 used"}));
  // Closing takes the placement back (maximised: the stored size stays) and
  // saves it.
  prefs.MainFormPos.StateSave();
  ASSERT_TRUE(prefs.Save());
  const std::string saved = ReadWholeFile(dir / CON_PreferencesFileName);
  // The file holds the limited size, not the 100000 read, and saving logs nothing more.
  EXPECT_NE(saved.find(R"(Height="1080" Width="1920")"), std::string::npos) << saved;
  EXPECT_EQ(log.Errors().size(), 2u);
}

}  // namespace
}  // namespace lumaren
