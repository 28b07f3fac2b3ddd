// The display node without a window system: its start applies the
// preferences to the network and announces, the heartbeat follows, a taken
// port falls back to a free one that is stored, closing saves and lets the
// machine sleep again, and the flash, expiry and close timers do their work
// on a hand-moved clock. The window is a fake that records what it is asked.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "config/uPreferences.h"
#include "display/uDisplayNode.h"
#include "platform/Files.h"
#include "protocol/uMessage.h"
#include "protocol/uXMLHelpers.h"
#include "support/TDisplayContent.h"
#include "support/TFakeDisplayView.h"
#include "support/TFakeFormWindow.h"
#include "support/TLogCapture.h"
#include "support/TNodeModules.h"

namespace lumaren {
namespace {

// These are the values the node records when it sets the machine's execution state: kAwake at
// start-up and kAsleep after closing, as the tests expect.
constexpr std::uint32_t kAwake = 0x80000003u;
constexpr std::uint32_t kAsleep = 0x80000000u;

// Red and green, with red in the low byte.
constexpr TColor kRedColour = 0x0000FF;
constexpr TColor kGreenColour = 0x00FF00;

// Each test gets its own fake modules, window and view. The node is made only on demand, so a test
// can first write preferences or mark fake ports as taken.
class DisplayNodeTest : public ::testing::Test {
 protected:
  // TPreferences is built on a pointer to this slot, as saved() below shows. The placement saved
  // at close comes from the window in the slot.
  DisplayNodeTest() { modules.MainFormSlot = &formWindow; }
  // The node is destroyed first, while the slot still points at the live fake window; only then is
  // the slot emptied.
  ~DisplayNodeTest() override {
    node.reset();
    modules.MainFormSlot = nullptr;
  }

  // Writes a preferences file with the given network options before the
  // node is made.
  void WritePreferences(int localPort, int heartbeat, const std::string& nodeName = "Foyer") {
    // A fresh state home may lack the preferences folder, so the folder is made before the file is
    // written.
    std::filesystem::create_directories(platform::Utf8Path(modules.PreferencesPath()).parent_path());
    // The file sets discovery port 1965 and group 3, with local port, heartbeat and node name
    // taken from the arguments. A local port of 0 lets the fake server choose one.
    std::ofstream(platform::Utf8Path(modules.PreferencesPath()))
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Settings>"
        << "<Network><DiscoveryPort>1965</DiscoveryPort><LocalPort>" << localPort
        << "</LocalPort></Network><Options><NodeName>" << nodeName << "</NodeName><Group>3</Group><HeartbeatInterval>"
        << heartbeat << "</HeartbeatInterval></Options></Settings>";
  }

  void CreateNode() {
    // The node gets the fake clock's timer factory, so its timers fire only when a test advances
    // the clock. The view is handed the node back for its callbacks.
    node = std::make_unique<TDisplayNode>(view, modules.ConfigHome(), modules.StateHome(), modules.Clock.Factory());
    view.Node = node.get();
  }
  // Makes the node if need be and runs the window's first showing.
  void Show() {
    if (!node) CreateNode();
    node->FormShow();
  }

  // Replaces the content by lines of centre text.
  void SetContent(std::initializer_list<const char*> centres, TColor bg, TColor font, TDisplayStyle style) {
    test::FillCentres(node->DisplayLineList(), centres, bg, font, style);
  }

  // The Refresh attribute, node name and group of one broadcast announcement.
  struct TAnnouncement {
    bool Refresh;
    std::string Name;
    int Group;
  };
  // Parses the broadcast at index and checks that it is an announcement. Refresh is read from the
  // message element, Name and Group from its Node payload. The defaults false, empty and -1 expose
  // a missing attribute.
  TAnnouncement Announcement(std::size_t index) {
    TReceivedMessage message;
    ReadMessage(modules.Udp->Broadcasts.at(index).Text, message);
    EXPECT_EQ(message.Type, TMessageType::mtAnnounce);
    const TXMLNode element = message.Payload("Node");
    return {GetXMLAtt(message.Message, "Refresh", false), GetXMLAtt(element, "Name", ""),
            GetXMLAtt(element, "Group", -1)};
  }

  // The fakes the node runs on: the clock, the UDP server, the config and state homes, and the
  // recorded execution states.
  test::TNodeModules modules;
  test::TFakeFormWindow formWindow;
  test::TFakeDisplayView view;
  // Stays empty until CreateNode or Show, and is reset in the destructor.
  std::unique_ptr<TDisplayNode> node;
};

// A fresh node runs no timer until it is shown. The flash timer ticks every 500 ms and the close
// timer every 100 ms. The constructor also creates the data folder and points the global Prefs at
// the modules' file.
TEST_F(DisplayNodeTest, TimersStartDisabledWithTheirPeriods) {
  CreateNode();
  for (const auto* timer : {node->tmrFlash.get(), node->tmrExpiry.get(), node->tmrClose.get(),
                            node->tmrHeartbeat.get()}) {
    EXPECT_FALSE(timer->Enabled());
  }
  EXPECT_EQ(node->tmrFlash->Interval(), 500);
  EXPECT_EQ(node->tmrClose->Interval(), 100);
  EXPECT_FALSE(node->FlashState());
  EXPECT_EQ(node->AppDataPath(), modules.ConfigHome() + "/Tivora/Lumaren/");
  EXPECT_TRUE(std::filesystem::is_directory(platform::Utf8Path(node->AppDataPath())))
      << "the folder is made at creation";
  EXPECT_EQ(platform::Utf8Path(Prefs->FileName), platform::Utf8Path(modules.PreferencesPath()));
  EXPECT_EQ(node->LocalNode().DeviceType(), TDeviceType::dtDisplay);
  EXPECT_EQ(node->LocalNode().AppName, "Lumaren");
  EXPECT_EQ(node->LocalNode().AppVersion, "1.0.4.0");
}

// With local port 0, the fake server picks a port and the node writes it back into the
// preferences. One announcement goes to port 1965 with Refresh set, then the heartbeat repeats it
// every 1000 ms.
TEST_F(DisplayNodeTest, FirstShowBindsAnnouncesAndKeepsAwake) {
  WritePreferences(0, 1000);
  Show();
  test::TFakeUDPServer& udp = *modules.Udp;

  EXPECT_TRUE(udp.Active());
  EXPECT_EQ(Prefs->LocalPort, udp.CurrentPort()) << "the port the system chose becomes the preference";
  EXPECT_NE(Prefs->LocalPort, 0);
  ASSERT_EQ(udp.Broadcasts.size(), 1u);
  EXPECT_EQ(udp.Broadcasts[0].Port, 1965);
  const TAnnouncement first = Announcement(0);
  EXPECT_TRUE(first.Refresh);
  EXPECT_EQ(first.Name, "Foyer");
  EXPECT_EQ(first.Group, 3);
  EXPECT_TRUE(node->tmrHeartbeat->Enabled());
  // The machine is kept awake once, at start-up.
  EXPECT_EQ(modules.ExecutionStates, (std::vector<std::uint32_t>{kAwake}));
  EXPECT_EQ(node->LocalNode().IPAddress, "127.0.0.1");

  // One heartbeat period later, a second announcement goes out without Refresh.
  modules.Clock.Advance(1000);
  ASSERT_EQ(udp.Broadcasts.size(), 2u);
  EXPECT_FALSE(Announcement(1).Refresh) << "Refresh goes out once";
}

// The placement under Windows/fmMain is handed to the fake window as the rectangle it is restored
// to.
TEST_F(DisplayNodeTest, FirstShowRestoresTheStoredPlacement) {
  std::filesystem::create_directories(platform::Utf8Path(modules.PreferencesPath()).parent_path());
  std::ofstream(platform::Utf8Path(modules.PreferencesPath()))
      << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Settings>"
         "<Windows><fmMain Top=\"40\" Left=\"50\" Height=\"300\" Width=\"400\"/></Windows>"
         "</Settings>";
  Show();
  const test::TFakeRect& r = formWindow.Restored();
  EXPECT_EQ(r.Top, 40);
  EXPECT_EQ(r.Left, 50);
  EXPECT_EQ(r.Height, 300);
  EXPECT_EQ(r.Width, 400);
}

// A heartbeat of 0 leaves the server listening but keeps the heartbeat timer off, so not even the
// first announcement is sent.
TEST_F(DisplayNodeTest, HeartbeatZeroAnnouncesNothing) {
  WritePreferences(0, 0);
  Show();
  modules.Clock.Advance(5000);
  EXPECT_TRUE(modules.Udp->Active());
  EXPECT_TRUE(modules.Udp->Broadcasts.empty());
  EXPECT_FALSE(node->tmrHeartbeat->Enabled());
}

// Port 5000 is marked as in use, so the node binds to another port. The port it gets replaces 5000
// in the preferences and survives a close and a reload from file.
TEST_F(DisplayNodeTest, ATakenPortFallsBackToAFreeOneThatIsSaved) {
  WritePreferences(5000, 1000);
  modules.Udp->PortsInUse = {5000};
  Show();
  EXPECT_TRUE(modules.Udp->Active());
  EXPECT_NE(modules.Udp->CurrentPort(), 5000);
  EXPECT_EQ(Prefs->LocalPort, modules.Udp->CurrentPort());

  const int chosen = modules.Udp->CurrentPort();
  // The close saves the preferences. LoadDefaults followed by Load proves that the file, not
  // memory, holds the new port.
  node->FormCloseQuery();
  Prefs->LoadDefaults();
  Prefs->Load();
  EXPECT_EQ(Prefs->LocalPort, chosen);
}

TEST_F(DisplayNodeTest, AFailedFallBackIsLoggedAndStartUpGoesOn) {
  WritePreferences(5000, 1000);
  CreateNode();
  // Both starts fail, so nothing is announced and the heartbeat stays off. The default screen
  // still shows, and one error is logged that starts with the method's name.
  modules.Udp->FailNextStart(2);  // the preferred port and the fall-back to any port
  Show();
  EXPECT_FALSE(modules.Udp->Active());
  EXPECT_TRUE(modules.Udp->Broadcasts.empty());
  EXPECT_FALSE(node->tmrHeartbeat->Enabled());
  EXPECT_EQ(node->DisplayLineList().Count(), 1) << "the default screen is shown";
  const auto errors = test::LoggedTexts("Error");
  ASSERT_EQ(errors.size(), 1u);
  // An rfind at position 0 checks that the text starts with the prefix.
  EXPECT_EQ(errors[0].rfind("TfmMain.PreferencesChanged: ", 0), 0u) << errors[0];
  EXPECT_EQ(modules.ExecutionStates, (std::vector<std::uint32_t>{kAwake}));

  // Mended settings are applied again (after the settings dialog).
  node->PreferencesChanged();
  EXPECT_TRUE(modules.Udp->Active());
  EXPECT_EQ(modules.Udp->Broadcasts.size(), 1u);
}

// Closing marks the node as closing, stops the server and the heartbeat, and records kAsleep after
// kAwake. It also saves the node name and the window's current placement.
TEST_F(DisplayNodeTest, ClosingStopsTheNodeSavesAndLetsTheMachineSleep) {
  WritePreferences(0, 1000);
  Show();
  Prefs->SetNodeName("Stage Left");
  formWindow.Place({30, 20, 640, 480});
  node->FormCloseQuery();

  EXPECT_TRUE(node->Closing());
  EXPECT_FALSE(modules.Udp->Active());
  EXPECT_FALSE(node->tmrHeartbeat->Enabled());
  EXPECT_EQ(modules.ExecutionStates, (std::vector<std::uint32_t>{kAwake, kAsleep}));
  const std::size_t announced = modules.Udp->Broadcasts.size();
  // Three heartbeat periods pass without a broadcast.
  modules.Clock.Advance(3000);
  EXPECT_EQ(modules.Udp->Broadcasts.size(), announced) << "no heartbeat after closing";

  Prefs->LoadDefaults();
  Prefs->Load();
  EXPECT_EQ(Prefs->NodeName(), "Stage Left");
  EXPECT_EQ(Prefs->MainFormPos.Width, 640) << "the placement was taken from the window";
  EXPECT_EQ(Prefs->MainFormPos.Top, 20);
}

// A node switched off at the wall keeps what was changed a second before.
TEST_F(DisplayNodeTest, RunTimeChangesReachTheFileWithinASecond) {
  WritePreferences(0, 1000, "Foyer");
  Show();
  // Start-up runs the save timer. saved() loads the file into a separate TPreferences, so it sees
  // only what has reached disk.
  EXPECT_TRUE(node->tmrSave->Enabled());
  EXPECT_EQ(node->tmrSave->Interval(), CON_PreferencesSaveInterval);
  auto saved = [this] {
    TPreferences file(&modules.MainFormSlot);
    file.FileName = Prefs->FileName;
    file.Load();
    return file.NodeName() + "/" + std::to_string(file.Group());
  };
  // By 1000 ms the first save has written the name and group from start-up.
  modules.Clock.Advance(1000);
  EXPECT_EQ(saved(), "Foyer/3");

  // Two changes in one second: one save holding both.
  modules.Clock.Advance(200);
  TParamsSet rename;
  rename.Node.emplace();
  rename.Node->Name = "Renamed";
  node->ParamsSet(rename, "Display");
  Prefs->SetGroup(9);  // the settings dialog
  // At 1200 ms neither the rename nor the new group has reached the file yet.
  EXPECT_EQ(saved(), "Foyer/3");
  modules.Clock.Advance(800);
  // The next save tick writes both changes in one save.
  EXPECT_EQ(saved(), "Renamed/9");

  // Closing stops the periodic save; the close saves itself.
  node->FormCloseQuery();
  EXPECT_FALSE(node->tmrSave->Enabled());
}

// SettingsClosed applies the network again, so the new name goes out in a fresh announcement with
// Refresh set.
TEST_F(DisplayNodeTest, TheSettingsDialogsCloseAppliesTheNetworkAgainUnlessClosing) {
  WritePreferences(0, 1000);
  Show();
  ASSERT_EQ(modules.Udp->Broadcasts.size(), 1u);
  Prefs->SetNodeName("Renamed");
  node->SettingsClosed();
  ASSERT_EQ(modules.Udp->Broadcasts.size(), 2u);
  EXPECT_EQ(Announcement(1).Name, "Renamed");
  EXPECT_TRUE(Announcement(1).Refresh);

  // A close that came while the dialog was open has stopped the network; it
  // stays stopped.
  node->FormCloseQuery();
  node->SettingsClosed();
  EXPECT_FALSE(modules.Udp->Active());
  EXPECT_FALSE(node->tmrHeartbeat->Enabled());
  EXPECT_EQ(modules.Udp->Broadcasts.size(), 2u);
}

// The close timer fires at 100 ms, closes the view once and disables itself, so later ticks close
// nothing.
TEST_F(DisplayNodeTest, TheCloseTimerClosesTheWindowOnce) {
  Show();
  node->tmrClose->SetEnabled(true);
  modules.Clock.Advance(99);
  EXPECT_EQ(view.Closes, 0);
  modules.Clock.Advance(1);
  EXPECT_EQ(view.Closes, 1);
  EXPECT_FALSE(node->tmrClose->Enabled());
  modules.Clock.Advance(1000);
  EXPECT_EQ(view.Closes, 1);
}

// The default screen is one centred line: app name, version, node name, group and a waiting text,
// joined by CRLF. It clears the list first, so the red set just before returns to clNone. It asks
// for a redraw once the window's size has settled.
TEST_F(DisplayNodeTest, TheDefaultScreenNamesTheNodeAndGroupOfThePreferences) {
  Show();
  ASSERT_FALSE(view.Draws.empty());
  EXPECT_EQ(view.Draws.back().When, TRedraw::rdWhenSettled) << "drawn once the window's size has settled";
  Prefs->SetNodeName("Foyer");
  Prefs->SetGroup(7);
  node->DisplayLineList().BgColour = kRedColour;
  view.Draws.clear();
  node->DefaultScreen();
  ASSERT_EQ(node->DisplayLineList().Count(), 1);
  EXPECT_EQ(node->DisplayLineList().Items(0).TextCentre,
            "Lumaren\r\nVersion: 1.0.4.0\r\nNode: Foyer\r\nGroup: 7\r\nWaiting to connect...");
  EXPECT_EQ(node->DisplayLineList().BgColour, clNone) << "the list was cleared";
  ASSERT_EQ(view.Draws.size(), 1u);
  EXPECT_EQ(view.Draws[0].When, TRedraw::rdWhenSettled);
}

// Each 500 ms flash tick flips the phase and redraws at once with the new phase. 499 ms later
// nothing has changed; one more millisecond flips the phase back.
TEST_F(DisplayNodeTest, FlashTicksToggleThePhaseAndRedraw) {
  CreateNode();
  SetContent({"Blink"}, clNone, clNone, TDisplayStyle::dsBlink);
  node->tmrFlash->SetEnabled(true);
  modules.Clock.Advance(500);
  EXPECT_TRUE(node->FlashState());
  ASSERT_EQ(view.Draws.size(), 1u);
  EXPECT_TRUE(view.Draws[0].FlashState);
  EXPECT_EQ(view.Draws[0].When, TRedraw::rdNow);

  modules.Clock.Advance(499);
  EXPECT_TRUE(node->FlashState());
  EXPECT_EQ(view.Draws.size(), 1u);
  modules.Clock.Advance(1);
  EXPECT_FALSE(node->FlashState());
  ASSERT_EQ(view.Draws.size(), 2u);
  EXPECT_FALSE(view.Draws[1].FlashState);
}

// Expiry at 1200 ms empties the lines and resets only the background to clNone. Font colour, face,
// style and expiry time stay as they were. Expiry stops both its own timer and the flash timer,
// then draws the empty content.
TEST_F(DisplayNodeTest, ExpiryClearsTheLinesAndTheBackgroundOnly) {
  CreateNode();
  SetContent({"Gone soon"}, kRedColour, kGreenColour, TDisplayStyle::dsBlink);
  TDisplayLineList& list = node->DisplayLineList();
  list.FontName = "Arial";
  list.ExpiryMilliSecs = 1200;
  node->tmrExpiry->SetInterval(1200);
  node->tmrExpiry->SetEnabled(true);
  node->tmrFlash->SetEnabled(true);

  modules.Clock.Advance(1199);
  EXPECT_EQ(list.Count(), 1);
  EXPECT_FALSE(node->FlashState());  // toggled at 500 and 1000
  modules.Clock.Advance(1);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.BgColour, clNone);
  EXPECT_EQ(list.FontColour, kGreenColour);
  EXPECT_EQ(list.FontName, "Arial");
  EXPECT_EQ(list.DisplayStyle, TDisplayStyle::dsBlink);
  EXPECT_EQ(list.ExpiryMilliSecs, 1200);
  EXPECT_FALSE(node->tmrExpiry->Enabled());
  EXPECT_FALSE(node->tmrFlash->Enabled());
  ASSERT_FALSE(view.Draws.empty());
  EXPECT_TRUE(view.Draws.back().Lines.empty()) << "the emptied content is drawn";
  EXPECT_EQ(view.Draws.back().BgColour, clNone);

  // With the flash timer off, the phase stays false.
  modules.Clock.Advance(2000);
  EXPECT_FALSE(node->FlashState()) << "no flash ticks after expiry";
}

// Expiry at 700 ms comes after the flash tick at 500 ms. The phase stays true, the last draw
// carries it, and the style is kept.
TEST_F(DisplayNodeTest, ExpiryKeepsTheFlashPhase) {
  CreateNode();
  SetContent({"Swap"}, clNone, kGreenColour, TDisplayStyle::dsAlternate);
  node->tmrExpiry->SetInterval(700);
  node->tmrExpiry->SetEnabled(true);
  node->tmrFlash->SetEnabled(true);
  modules.Clock.Advance(700);
  EXPECT_EQ(node->DisplayLineList().Count(), 0);
  EXPECT_TRUE(node->FlashState());
  EXPECT_TRUE(view.Draws.back().FlashState);
  EXPECT_EQ(node->DisplayLineList().DisplayStyle, TDisplayStyle::dsAlternate) << "still alternating";
}

// The look a window draws: the content's colours and face where it sets
// them, the preferences' otherwise, and the flash phase on top.
TEST_F(DisplayNodeTest, TheLookComesFromTheContentOrThePreferencesInThePhase) {
  CreateNode();
  Prefs->BgColour = kRedColour;
  Prefs->FontColour = kGreenColour;
  Prefs->FontName = "Liberation Serif";
  SetContent({"Text"}, clNone, clNone, TDisplayStyle::dsAlternate);
  TDisplayLook look = node->CurrentLook();
  EXPECT_EQ(look.WindowColour, kRedColour);
  EXPECT_EQ(look.FontColour, kGreenColour);
  EXPECT_EQ(look.FontName, "Liberation Serif");

  // The content now sets a black background and Arial, while the font colour is still clNone, so
  // the preferences' green stands. The alternate phase then swaps them: green window, black font.
  node->DisplayLineList().FontName = "Arial";
  node->DisplayLineList().BgColour = 0x000000;
  node->tmrFlash->SetEnabled(true);
  modules.Clock.Advance(500);
  ASSERT_TRUE(node->FlashState());
  look = node->CurrentLook();
  EXPECT_EQ(look.WindowColour, kGreenColour) << "alternate swaps the colours in the phase";
  EXPECT_EQ(look.FontColour, 0x000000);
  EXPECT_EQ(look.FontName, "Arial");
}

// A type-6 datagram with a Display line, received on the fake server, replaces the content. Once
// the node is destroyed, a later datagram no longer reaches it and throws nothing.
TEST_F(DisplayNodeTest, DatagramsOnTheServerReachTheNodeUntilItIsGone) {
  Show();
  modules.Udp->Receive(R"(<VELOMARK><Message Type="6"/><Display><Line Centre="Gate 4"/></Display></VELOMARK>)");
  ASSERT_EQ(node->DisplayLineList().Count(), 1);
  EXPECT_EQ(node->DisplayLineList().Items(0).TextCentre, "Gate 4");
  node.reset();
  EXPECT_NO_THROW(
      modules.Udp->Receive(R"(<VELOMARK><Message Type="6"/><Display><Line Centre="Late"/></Display></VELOMARK>)"));
}

}  // namespace
}  // namespace lumaren
