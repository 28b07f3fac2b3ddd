// The settings dialog driven through its real widgets: what it shows of the
// preferences, what each control writes back, when the display is redrawn,
// and that filling the controls never writes anything.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QToolButton>

#include <memory>
#include <string>
#include <vector>

#include "config/Settings.h"
#include "config/uColourPicker.h"
#include "config/uPreferences.h"
#include "protocol/uNetworkAdapters.h"
#include "services/uFileHelpers.h"
#include "support/TDisplayContent.h"
#include "support/TFakeFormWindow.h"
#include "support/TTempDir.h"
#include "support/qt/WidgetInput.h"

namespace lumaren {
namespace {

// Expected TColor values, compared both with what Prefs holds and with what a picker's Colour()
// returns.
constexpr TColor kBlack = 0x000000;
constexpr TColor kWhite = 0xFFFFFF;
constexpr TColor kRed = 0x0000FF;  // Windows layout
// Captions the adapter combo is expected to show for the two adapters the fixture starts with;
// each caption is also the combo's tooltip while that item is selected.
constexpr const char* kLocalHostLine = "Local Host (127.0.0.1)";
constexpr const char* kLanLine = "Ethernet lan0 (10.77.0.2)";

// What the display would have drawn at each redraw.
struct TRedraw {
  TColor FontColour;
  TColor BgColour;
  std::string FontName;
  // Field-by-field equality lets EXPECT_EQ compare whole vectors of redraws, so both the number
  // and the order of redraws are checked.
  bool operator==(const TRedraw& other) const {
    return FontColour == other.FontColour && BgColour == other.BgColour && FontName == other.FontName;
  }
};

// gtest finds this PrintTo by argument-dependent lookup because it sits in TRedraw's namespace, so
// a failed comparison prints the colours in hex instead of raw bytes.
void PrintTo(const TRedraw& r, std::ostream* os) {
  *os << "{" << std::hex << r.FontColour << ", " << r.BgColour << std::dec << ", \"" << r.FontName << "\"}";
}

class SettingsDialogTest : public ::testing::Test {
 protected:
  // Each test starts from default preferences with a fresh dialog; TearDown undoes these steps in
  // reverse order, resetting the dialog first while Prefs still exists.
  void SetUp() override {
    // The first value is the same text the fallback-name test later expects from NodeName() once
    // the edit is emptied.
    FileHelpersModuleStart({"Tivora", "Lumaren", "1.0.4.0", "1.0.0.0"});
    // Collects any text the adapter module hands back; ShowsTheDefaultPreferences expects none.
    NetworkAdaptersModuleStart(test::LanAdapter, [this](const std::string& text) { Messages.push_back(text); });
    PreferencesModuleStart(&MainForm);
    Prefs->LoadDefaults();
    // Counts calls of the modified-changed callback; several tests require it to stay 0 after
    // showing or refilling the dialog, so filling the controls must not touch the modified flag.
    Prefs->SetOnModifiedChanged([this](TPreferences&) { ++ModifiedCalls; });
    // The second argument is the dialog's redraw callback; each call records the font colour,
    // background colour and font name in Prefs at that moment, so a test can see what would have
    // been drawn and in which order.
    Dialog = std::make_unique<TfmSettings>(nullptr, [this] {
      Redraws.push_back({Prefs->FontColour, Prefs->BgColour, Prefs->FontName});
    });
  }

  void TearDown() override {
    // The dialog goes first so it is destroyed before the preferences module ends.
    Dialog.reset();
    PreferencesModuleEnd();
    NetworkAdaptersModuleEnd();
    FileHelpersModuleEnd();
  }

  // The main window's menu shows the dialog; closing it is the title bar's
  // close button.
  void Open() {
    Dialog->show();
    // Lets the handling queued by show() run before a test reads the controls.
    QApplication::processEvents();
  }
  void Close() { Dialog->close(); }
  // Closing and showing again fills the controls a second time; tests use this to check that a
  // value survives a refill without being duplicated or written back.
  void Reopen() {
    Close();
    Open();
  }

  // Prefs saves the main window's placement; a fake stands in for it.
  test::TFakeFormWindow FakeMainForm;
  // The pointer that SetUp passes to PreferencesModuleStart; it aims at the fake member above.
  platform::TFormWindow* MainForm = &FakeMainForm;
  // Built with a null parent, so the fixture alone owns and frees it.
  std::unique_ptr<TfmSettings> Dialog;
  std::vector<TRedraw> Redraws;
  int ModifiedCalls = 0;
  std::vector<std::string> Messages;
};

// Where a controller reaches the node: the port it is bound to, on every
// adapter's address; read-only, and never written back.
TEST_F(SettingsDialogTest, ShowsThePortAndAddressesTheNodeListensOn) {
  struct Case {
    int localPort;
    const char* expected;
  };
  // Port 0 is expected to read "not listening" instead of a port and an address list; each case
  // opens the dialog again with the new LocalPort.
  for (const Case c : {Case{49152, "port 49152 on 127.0.0.1, 10.77.0.2"}, Case{0, "not listening"}}) {
    Prefs->LocalPort = c.localPort;
    Open();
    EXPECT_EQ(Dialog->edListening->text().toStdString(), c.expected);
    EXPECT_TRUE(Dialog->edListening->isReadOnly());
    // hide() sends no close event, so nothing that runs when the dialog closes affects the check
    // below.
    Dialog->hide();
    // The field is display only: LocalPort must not change.
    EXPECT_EQ(Prefs->LocalPort, c.localPort);
  }
  EXPECT_EQ(ModifiedCalls, 0);
}

TEST_F(SettingsDialogTest, TheWindowOptionsShowAndStoreThePreferences) {
  struct Case {
    bool fullScreen, stayOnTop, hidePointer;
  };
  // Across the first two cases each checkbox is shown both checked and unchecked; the last case
  // leaves every option false for the clicks below.
  for (const Case c : {Case{true, false, true}, Case{false, true, false}, Case{false, false, false}}) {
    Prefs->FullScreen = c.fullScreen;
    Prefs->StayOnTop = c.stayOnTop;
    Prefs->HidePointer = c.hidePointer;
    Open();
    EXPECT_EQ(Dialog->cbFullScreen->isChecked(), c.fullScreen);
    EXPECT_EQ(Dialog->cbStayOnTop->isChecked(), c.stayOnTop);
    EXPECT_EQ(Dialog->cbHidePointer->isChecked(), c.hidePointer);
    // Closing between cases makes the next Open fill the boxes from the new values.
    Close();
  }
  EXPECT_EQ(ModifiedCalls, 0) << "showing wrote nothing back";
  // Every option is now false, so each first click turns a box on and the second StayOnTop click
  // turns it off again.
  Open();
  Dialog->cbStayOnTop->click();
  EXPECT_TRUE(Prefs->StayOnTop);
  Dialog->cbFullScreen->click();
  EXPECT_TRUE(Prefs->FullScreen);
  Dialog->cbStayOnTop->click();
  EXPECT_FALSE(Prefs->StayOnTop);
  // HidePointer was never clicked and must stay as it was.
  EXPECT_FALSE(Prefs->HidePointer);
  EXPECT_TRUE(Prefs->Modified());
  // Window options do not change what the display draws, so the redraw callback is never called.
  EXPECT_TRUE(Redraws.empty());
}

TEST_F(SettingsDialogTest, ShowsTheDefaultPreferences) {
  Open();
  EXPECT_EQ(Dialog->windowTitle().toStdString(), "Lumaren Settings");
  EXPECT_EQ(Dialog->edTivoraFontName->currentText().toStdString(), "Courier New");
  EXPECT_EQ(Dialog->edTivoraFontColour->currentText().toStdString(), "White");
  EXPECT_EQ(Dialog->edTivoraFontColour->Colour(), kWhite);
  EXPECT_EQ(Dialog->edTivoraBackgroundColour->currentText().toStdString(), "Black");
  EXPECT_EQ(Dialog->edTivoraBackgroundColour->Colour(), kBlack);
  EXPECT_EQ(Dialog->edNodeName->text().toStdString(), "Lumaren");
  EXPECT_EQ(Dialog->edGroup->value(), 1);
  EXPECT_EQ(Dialog->edMainUDPPort->value(), 1965);
  ASSERT_EQ(Dialog->edNetworkAdapter->count(), 2);
  EXPECT_EQ(Dialog->edNetworkAdapter->itemText(0).toStdString(), kLocalHostLine);
  EXPECT_EQ(Dialog->edNetworkAdapter->itemText(1).toStdString(), kLanLine);
  // Index 0 is the local host entry, which an empty NetworkAdapter selects.
  EXPECT_EQ(Dialog->edNetworkAdapter->currentIndex(), 0);
  EXPECT_EQ(Dialog->edNetworkAdapter->toolTip().toStdString(), kLocalHostLine);
  // Showing wrote nothing back and drew nothing.
  EXPECT_EQ(ModifiedCalls, 0);
  EXPECT_TRUE(Redraws.empty());
  // Selecting the local host entry on show leaves NetworkAdapter empty instead of storing a name.
  EXPECT_EQ(Prefs->NetworkAdapter, "");
  EXPECT_TRUE(Messages.empty());
}

TEST_F(SettingsDialogTest, TheFontSelectorOffersEveryInstalledFamily) {
  Open();
  // Each family must appear exactly and with the same case, so an entry that differs only in case
  // counts as missing.
  const QStringList families = QFontDatabase::families();
  // An empty list would let the loop below pass without checking anything.
  ASSERT_FALSE(families.isEmpty());
  for (const QString& family : families) {
    SCOPED_TRACE(family.toStdString());
    EXPECT_GE(Dialog->edTivoraFontName->findText(family, Qt::MatchExactly | Qt::MatchCaseSensitive), 0);
  }
}

TEST_F(SettingsDialogTest, AStoredFontThatIsNotInstalledIsAddedOnceAndShown) {
  Prefs->FontName = "No Such Face";
  Open();
  // The second fill must not add the unknown name again.
  Reopen();
  int entries = 0;
  for (int i = 0; i < Dialog->edTivoraFontName->count(); ++i)
    if (Dialog->edTivoraFontName->itemText(i) == "No Such Face") ++entries;
  EXPECT_EQ(entries, 1);
  EXPECT_EQ(Dialog->edTivoraFontName->currentText().toStdString(), "No Such Face");
  EXPECT_EQ(Prefs->FontName, "No Such Face");
  EXPECT_EQ(ModifiedCalls, 0);
}

TEST_F(SettingsDialogTest, PickingAFontStoresItWithTheColoursAndRedraws) {
  Open();
  const int index = Dialog->edTivoraFontName->findText("Liberation Sans");
  // Stops the test when that font is not installed.
  ASSERT_GE(index, 0);
  Dialog->edTivoraFontName->setCurrentIndex(index);
  EXPECT_EQ(Prefs->FontName, "Liberation Sans");
  EXPECT_TRUE(Prefs->Modified());
  // One redraw, with the colours unchanged and the new font name.
  EXPECT_EQ(Redraws, (std::vector<TRedraw>{{kWhite, kBlack, "Liberation Sans"}}));
}

TEST_F(SettingsDialogTest, AnEmptyFontNameSelectsNothingAndStaysEmpty) {
  Prefs->FontName = "";
  Open();
  // An empty name matches no entry, so nothing is selected.
  EXPECT_EQ(Dialog->edTivoraFontName->currentIndex(), -1);
  // Changing only the colour must not store the font combo's text, which is empty because nothing
  // is selected, as a new font name.
  Dialog->edTivoraFontColour->setCurrentIndex(Dialog->edTivoraFontColour->findText("Red"));
  EXPECT_EQ(Prefs->FontName, "");
  EXPECT_EQ(Prefs->FontColour, kRed);
  EXPECT_EQ(Redraws, (std::vector<TRedraw>{{kRed, kBlack, ""}}));
}

TEST_F(SettingsDialogTest, EmptyingTheNodeNameStoresTheFallbackName) {
  Open();
  Dialog->edNodeName->setFocus();
  Dialog->edNodeName->selectAll();
  // A real key event, so the edit's text-change handling runs as it does for a user.
  test::KeyClick(Dialog->edNodeName, Qt::Key_Backspace);
  EXPECT_EQ(Dialog->edNodeName->text().toStdString(), "");
  EXPECT_EQ(Prefs->NodeName(), "Tivora");
  Reopen();
  EXPECT_EQ(Dialog->edNodeName->text().toStdString(), "Tivora");
  // Name changes are applied by the main window later, not drawn here.
  EXPECT_TRUE(Redraws.empty());
  // Renaming the node changes Prefs but does not call the modified-changed callback.
  EXPECT_EQ(ModifiedCalls, 0);
}

TEST_F(SettingsDialogTest, TheEditKeepsWhatIsTypedAndThePreferencesTheTrimmedName) {
  Open();
  Dialog->edNodeName->clear();
  test::TypeText(Dialog->edNodeName, " Foyer ");
  // The edit keeps the spaces; only the stored name is trimmed.
  EXPECT_EQ(Dialog->edNodeName->text().toStdString(), " Foyer ");
  EXPECT_EQ(Prefs->NodeName(), "Foyer");
}

// A name with characters the preferences file cannot carry would make the
// file unwritable at close; they never get into the edit.
TEST_F(SettingsDialogTest, ControlCharactersNeverReachTheNodeName) {
  struct TCase {
    const char* how;
    // A plain function pointer works here because neither lambda captures anything.
    void (*enter)(QLineEdit*, const QString&);
  };
  const TCase cases[] = {
      {"inserted", [](QLineEdit* edit, const QString& text) { edit->insert(text); }},
      {"pasted",
       [](QLineEdit* edit, const QString& text) {
         // Pasting goes through the system clipboard, a separate path from insert().
         QApplication::clipboard()->setText(text);
         edit->paste();
       }},
  };
  // A writable folder for the Save below.
  test::TTempDir folder;
  Open();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.how);
    // Selecting all first makes each way of entering replace the whole name.
    Dialog->edNodeName->selectAll();
    // Besides letters and spaces the input holds escaped control bytes and a tab; the expected
    // text keeps every letter and space and none of the rest.
    c.enter(Dialog->edNodeName, QString::fromUtf8("Stage\x01 One\tTwo\x7F\xC2\x85!"));
    EXPECT_EQ(Dialog->edNodeName->text().toStdString(), "Stage OneTwo!");
    EXPECT_EQ(Prefs->NodeName(), "Stage OneTwo!");
    Prefs->FileName = (folder / "Preferences.xml").string();
    // The stored name has to be one the preferences file can be written with.
    EXPECT_TRUE(Prefs->Save());
  }
}

TEST_F(SettingsDialogTest, EnterInTheNodeNameMovesToTheNextControl) {
  Open();
  // Focus only moves inside the active window, so the dialog is activated before focus and Tab are
  // tested.
  Dialog->activateWindow();
  Dialog->edNodeName->setFocus();
  test::KeyClick(Dialog->edNodeName, Qt::Key_Return);
  EXPECT_EQ(Dialog->focusWidget(), Dialog->edMainUDPPort);
  // Enter must not close the dialog as a default button would.
  EXPECT_TRUE(Dialog->isVisible());
}

TEST_F(SettingsDialogTest, TabVisitsTheControlsInTheirOrder) {
  Open();
  Dialog->activateWindow();
  Dialog->edTivoraFontName->setFocus();
  // The last entry is the first control again: the order wraps round after the read-only field.
  const std::vector<QWidget*> expected = {Dialog->edTivoraFontColour, Dialog->edTivoraBackgroundColour,
                                          Dialog->edNodeName,         Dialog->edMainUDPPort,
                                          Dialog->edGroup,            Dialog->edNetworkAdapter,
                                          Dialog->cbFullScreen,       Dialog->cbStayOnTop,
                                          Dialog->cbHidePointer,      Dialog->edListening,
                                          Dialog->edTivoraFontName};
  for (QWidget* next : expected) {
    SCOPED_TRACE(next->objectName().toStdString());
    // Tab goes to whichever widget holds focus now, just as a user's key press would.
    test::KeyClick(Dialog->focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(Dialog->focusWidget(), next);
  }
}

TEST_F(SettingsDialogTest, InvertExchangesTheColoursAndRedrawsTwice) {
  Open();
  test::MouseClick(Dialog->btTivoraInvertColours);
  EXPECT_EQ(Dialog->edTivoraFontColour->currentText().toStdString(), "Black");
  EXPECT_EQ(Dialog->edTivoraBackgroundColour->currentText().toStdString(), "White");
  EXPECT_EQ(Prefs->FontColour, kBlack);
  EXPECT_EQ(Prefs->BgColour, kWhite);
  EXPECT_TRUE(Prefs->Modified());
  // New text on the old background first, then both exchanged.
  EXPECT_EQ(Redraws, (std::vector<TRedraw>{{kBlack, kBlack, "Courier New"}, {kBlack, kWhite, "Courier New"}}));
}

TEST_F(SettingsDialogTest, InvertOnEqualColoursChangesNothing) {
  Prefs->BgColour = kWhite;
  Open();
  test::MouseClick(Dialog->btTivoraInvertColours);
  // Font and background are both white, so swapping them changes nothing: no redraw and no write.
  EXPECT_TRUE(Redraws.empty());
  EXPECT_EQ(ModifiedCalls, 0);
  EXPECT_EQ(Prefs->FontColour, kWhite);
  EXPECT_EQ(Prefs->BgColour, kWhite);
}

TEST_F(SettingsDialogTest, InvertCarriesAColourThatIsNoneOfTheSixteen) {
  Prefs->FontColour = 0x123456;
  Open();
  test::MouseClick(Dialog->btTivoraInvertColours);
  EXPECT_EQ(Dialog->edTivoraFontColour->currentText().toStdString(), "Black");
  // The odd colour moves to the background picker together with its own caption.
  EXPECT_EQ(Dialog->edTivoraBackgroundColour->currentText().toStdString(), "#563412");
  EXPECT_EQ(Prefs->FontColour, kBlack);
  EXPECT_EQ(Prefs->BgColour, 0x123456);
  // The same two redraws as for a swap of two named colours.
  ASSERT_EQ(Redraws.size(), 2u);
}

TEST_F(SettingsDialogTest, GroupAndPortNeitherSetModifiedNorRedraw) {
  struct TCase {
    const char* control;
    // A pointer to member, so one loop drives either spin box of whichever dialog the fixture
    // holds.
    QSpinBox* TfmSettings::*spin;
    int value;
    // Captureless lambdas that read the global Prefs, so they fit a plain function pointer.
    int (*stored)();
  };
  const TCase cases[] = {
      {"group", &TfmSettings::edGroup, 7, [] { return Prefs->Group(); }},
      {"port", &TfmSettings::edMainUDPPort, 2000, [] { return Prefs->DiscoveryPort; }},
  };
  Open();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.control);
    QSpinBox* spin = Dialog.get()->*c.spin;
    spin->setFocus();
    spin->selectAll();
    const int before = c.stored();
    test::TypeText(spin, QString::number(c.value));
    // Typed but not committed: nothing reaches Prefs yet.
    EXPECT_EQ(c.stored(), before);
    test::KeyClick(spin, Qt::Key_Return);
    EXPECT_EQ(spin->value(), c.value);
    EXPECT_EQ(c.stored(), c.value);
  }
  // Both values are stored, yet neither sets the modified flag nor redraws.
  EXPECT_FALSE(Prefs->Modified());
  EXPECT_EQ(ModifiedCalls, 0);
  EXPECT_TRUE(Redraws.empty());
}

// The port takes a complete value only: no partial value while typing, no
// port 0, and what is typed when the dialog closes is committed then.
TEST_F(SettingsDialogTest, PortIsAppliedOnlyWhenCommittedAndValid) {
  struct TCase {
    const char* typed;
    bool enter;  // committed with Enter, else by closing the dialog
    int stored;  // Prefs->DiscoveryPort afterwards
  };
  const TCase cases[] = {
      {"2000", true, 2000},
      {"3000", false, 3000},
      {"0", true, 1965},  // below the range: the last value stays
      {"0", false, 1965},
      {"", false, 1965},  // emptied: the last value stays
      {"65535", true, 65535},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + (c.enter ? " and Enter" : " and close"));
    // Every case starts from 1965, so "the last value stays" means 1965.
    Prefs->DiscoveryPort = 1965;
    Open();
    QSpinBox* spin = Dialog->edMainUDPPort;
    spin->setFocus();
    spin->selectAll();
    // One character at a time: for "2000" the partial values 2, 20 and 200 are each valid ports,
    // so applying on every keystroke would fail the check inside the loop.
    for (const QChar ch : QString::fromLatin1(c.typed)) {
      test::TypeText(spin, QString(ch));
      EXPECT_EQ(Prefs->DiscoveryPort, 1965) << "a partial value was applied";
    }
    if (c.enter) test::KeyClick(spin, Qt::Key_Return);
    // Closing commits whatever is still typed, as the "3000" case expects.
    Close();
    EXPECT_EQ(Prefs->DiscoveryPort, c.stored);
    // With a minimum of 1 or more, typing 0 can never be committed; the empty case types nothing,
    // so the close leaves 1965.
    EXPECT_GE(spin->minimum(), 1);
  }
}

TEST_F(SettingsDialogTest, AnAdapterNameNoAdapterHasSelectsNothingAndIsKept) {
  Prefs->NetworkAdapter = "gone0";
  Open();
  // A stored name that matches no adapter selects nothing and shows no tooltip.
  EXPECT_EQ(Dialog->edNetworkAdapter->currentIndex(), -1);
  EXPECT_EQ(Dialog->edNetworkAdapter->toolTip().toStdString(), "");
  Close();
  // Closing must not replace the unknown name.
  EXPECT_EQ(Prefs->NetworkAdapter, "gone0");
}

TEST_F(SettingsDialogTest, SelectingAnAdapterStoresItsName) {
  Prefs->NetworkAdapter = "lan0";
  Open();
  EXPECT_EQ(Dialog->edNetworkAdapter->currentIndex(), 1);
  EXPECT_EQ(Dialog->edNetworkAdapter->toolTip().toStdString(), kLanLine);
  Dialog->edNetworkAdapter->setCurrentIndex(0);
  // Choosing the local host entry stores an empty name, the same value that selects it on show.
  EXPECT_EQ(Prefs->NetworkAdapter, "");
  EXPECT_EQ(Dialog->edNetworkAdapter->toolTip().toStdString(), kLocalHostLine);
  Dialog->edNetworkAdapter->setCurrentIndex(1);
  EXPECT_EQ(Prefs->NetworkAdapter, "lan0");
  EXPECT_EQ(Dialog->edNetworkAdapter->toolTip().toStdString(), kLanLine);
  // Choosing an adapter neither calls the modified-changed callback nor redraws.
  EXPECT_EQ(ModifiedCalls, 0);
  EXPECT_TRUE(Redraws.empty());
}

// A parameter-set message arrives while the dialog is open: the message
// handler changes Prefs and refreshes the dialog, which must not write any
// of it back (a name the edit cannot show as it is stays as it is).
TEST_F(SettingsDialogTest, ARefreshOfTheOpenDialogShowsNewValuesWithoutWritingBack) {
  Open();
  // A tab is a character the edit drops, so this name tests that a refill does not write the
  // edit's text back.
  Prefs->SetNodeName("Stage\tLeft");
  Prefs->SetGroup(9);
  Prefs->FontColour = kRed;
  Prefs->FontName = "Liberation Mono";
  Prefs->NetworkAdapter = "lan0";
  Dialog->ShowSettings();
  // The edit shows the name without the tab.
  EXPECT_EQ(Dialog->edNodeName->text().toStdString(), "StageLeft");
  EXPECT_EQ(Dialog->edGroup->value(), 9);
  EXPECT_EQ(Dialog->edTivoraFontColour->currentText().toStdString(), "Red");
  EXPECT_EQ(Dialog->edTivoraFontName->currentText().toStdString(), "Liberation Mono");
  EXPECT_EQ(Dialog->edNetworkAdapter->currentIndex(), 1);
  // Prefs still holds the tab because the refill wrote nothing back.
  EXPECT_EQ(Prefs->NodeName(), "Stage\tLeft");
  EXPECT_EQ(ModifiedCalls, 0);
  EXPECT_TRUE(Redraws.empty());

  // An ordinary name is shown as it is after a second refill.
  Prefs->SetNodeName("Foyer");
  Dialog->ShowSettings();
  EXPECT_EQ(Dialog->edNodeName->text().toStdString(), "Foyer");
  EXPECT_EQ(Prefs->NodeName(), "Foyer");
}

TEST_F(SettingsDialogTest, AColourThatIsNoneOfTheSixteenIsShownAndKept) {
  struct TCase {
    TColor colour;
    const char* caption;
  };
  const TCase cases[] = {
      {0x123456, "#563412"},  // red 0x56, green 0x34, blue 0x12
      {0x1FFFFFFF, "$1FFFFFFF"},  // the "not set" marker
      {static_cast<TColor>(0x8000000F), "$8000000F"},  // a system colour reference
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.caption);
    Prefs->FontColour = c.colour;
    Open();
    EXPECT_EQ(Dialog->edTivoraFontColour->currentText().toStdString(), c.caption);
    EXPECT_EQ(Dialog->edTivoraFontColour->Colour(), c.colour);
    // A second fill and then closing must both keep the odd value; the checks below add up across
    // all cases.
    Reopen();
    Close();
    EXPECT_EQ(Prefs->FontColour, c.colour);
    EXPECT_EQ(ModifiedCalls, 0);
    EXPECT_TRUE(Redraws.empty());
  }
}

TEST_F(SettingsDialogTest, TheUserCanGoBackToTheOddColourAfterPickingAnother) {
  Prefs->FontColour = 0x123456;
  Open();
  TColourPicker* picker = Dialog->edTivoraFontColour;
  // Moving away from the odd colour must keep it in the list so the user can choose it again.
  picker->setCurrentIndex(picker->findText("Red"));
  EXPECT_EQ(Prefs->FontColour, kRed);
  picker->setCurrentIndex(picker->findText("#563412"));
  EXPECT_EQ(Prefs->FontColour, 0x123456);
  // One redraw per change.
  EXPECT_EQ(Redraws.size(), 2u);
}

TEST_F(SettingsDialogTest, IsCentredOverTheMainWindowAndFreedWithIt) {
  {
    QWidget mainWindow;
    mainWindow.setGeometry(100, 80, 640, 480);
    mainWindow.show();
    // The global dialog is created with the window as its parent and an empty redraw callback.
    SettingsFormCreate(&mainWindow, {});
    ASSERT_NE(fmSettings, nullptr);
    EXPECT_TRUE(fmSettings->windowFlags().testFlag(Qt::Tool));
    EXPECT_TRUE(fmSettings->isModal());
    fmSettings->show();
    // Up to 2 pixels of difference is allowed, since halving odd sizes rounds.
    const QPoint offset = fmSettings->frameGeometry().center() - mainWindow.frameGeometry().center();
    EXPECT_LE(offset.manhattanLength(), 2) << offset.x() << ", " << offset.y();
    EXPECT_EQ(fmSettings->size(), QSize(235, 334));
  }
  // With its parent destroyed at the end of the block, the dialog is gone and the global pointer
  // is cleared.
  EXPECT_EQ(fmSettings, nullptr);
}

}  // namespace
}  // namespace lumaren
