// "Teams Found" and "Details": the list texts and flags per module state, the
// selection rule, the details texts and colours, and the timer logo approval.

#include "fcs/app/ModuleDetailsText.h"
#include "fcs/app/NxtInformation.h"
#include "fcs/app/PositionDetails.h"
#include "fcs/app/SelectTeam.h"
#include "fcs/app/TeamLogoFiles.h"
#include "fcs/controls/ColorStatic.h"
#include "fcs/controls/HyperlinkStatic.h"
#include "fcs/controls/ListBoxST.h"
#include "fcs/core/ModuleListSource.h"
#include "fcs/link/NxtEntry.h"
#include "fcs/link/TeamList.h"
#include "fcs/link/TeamLogoFolders.h"
#include "tests/support/ScriptedPrompt.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <vector>

namespace {

CNXTEntry module(const QString& name, int state, int age = 0, const QString& detail = {},
                 const QString& address = QStringLiteral("10.0.0.5"))
{
    CNXTEntry entry;
    entry.name = name;
    entry.address = address;
    entry.state = state;
    entry.age = age;
    entry.detail = detail;
    return entry;
}

// Modules shown as choosable (free, and exclusive but takeable) begin with a space; the others do
// not. Offline, not-responding and unheard entries add 0xC000 to the index, and modules held
// elsewhere add 0x8000. In fake-module mode the flags are dropped. An age of 4 reads as offline
// even in state 1, while an age of 3 does not.
TEST(TeamListTest, TextsAndFlagsByState)
{
    struct Row {
        const char* what;
        CNXTEntry entry;
        bool fake;
        QString text;
        int data;
    };
    // An arbitrary index. The flag bits sit above it, so offline here is 3 | 0xC000 = 0xC003.
    const int i = 3;
    const std::vector<Row> rows = {
        {"not heard for four broadcasts", module("NXT1234", 1, 4), false, "1234 - Offline", i | 0xC000},
        {"free", module("NXT1234", 1, 3), false, " 1234 - 10.0.0.5", i},
        {"offline", module("NXT7", 0), false, "7 - 10.0.0.5\r\nOffline", i | 0xC000},
        {"offline, fake modules", module("NXT7", 0), true, "7 - 10.0.0.5\r\nOffline", i},
        {"exclusive elsewhere", module("NXT7", 2, 0, "10.0.0.9"), false, "7 - 10.0.0.5\r\nExclusive 10.0.0.9",
         i | 0x8000},
        {"exclusive, may be taken", module("NXT7", 3), false, " 7 - 10.0.0.5\r\nExclusive", i},
        {"in use by another program here", module("NXT7", 4, 0, "10.0.0.2"), false,
         "7 - 10.0.0.5\r\nIn use by another program on this machine.", i | 0x8000},
        {"in use elsewhere", module("NXT7", 5, 0, "10.0.0.8"), false, "7 - 10.0.0.5\r\nIn Use 10.0.0.8", i | 0x8000},
        {"not responding", module("NXT7", 6, 0, "L"), false, "7 - 10.0.0.5\r\nNot Responding", i | 0xC000},
        {"not responding, fake modules", module("NXT7", 6, 0, "L"), true, "7 - 10.0.0.5\r\nNot Responding", i},
        {"only NXT is removed", module("JRV1234", 1), false, " JRV1234 - 10.0.0.5", i},
        {"NXT in any letter case", module("nxt55", 1), false, " 55 - 10.0.0.5", i},
    };
    for (const Row& row : rows) {
        // A fresh context for each row; only fake-module mode varies.
        TeamList::Context context;
        context.fakeModuleMode = row.fake;
        const TeamList::Item item = TeamList::BuildItem(i, row.entry, context);
        EXPECT_EQ(item.text, row.text) << row.what;
        EXPECT_EQ(item.data, row.data) << row.what;
    }
}

TEST(TeamListTest, ModuleHeldByOneOfOurPositionsSaysSo)
{
    TeamList::Context context;
    context.positionAddresses = {"", "10.0.0.5", "", ""};
    const TeamList::Item item = TeamList::BuildItem(0, module("NXT7", 4, 0, "10.0.0.2"), context);
    EXPECT_EQ(item.text, "7 - 10.0.0.5\r\nAlready connected to by this FCS");
    EXPECT_EQ(item.data, 0x8000);
    // Positions without a module do not count as holding one without an address.
    context.positionAddresses = {"", "", "", ""};
    EXPECT_TRUE(TeamList::BuildItem(0, module("NXT7", 4, 0, "", ""), context).text.endsWith("machine."));
}

// The shown text drops only an "NXT" prefix. The team field drops "NXT" in any letter case and
// "JRV" too. Other names, and the empty name, pass through unchanged.
TEST(TeamListTest, ItemsNameTheTeamAsThePositionChosenForWill)
{
    // The list shows the name without "NXT" only; a position also drops "JRV".
    const struct {
        const char* name;
        const char* team;
    } rows[] = {{"NXT1234", "1234"}, {"nxt55", "55"}, {"JRV1234", "1234"}, {"Robot", "Robot"}, {"", ""}};
    for (const auto& row : rows)
        EXPECT_EQ(TeamList::BuildItem(0, module(row.name, 1), {}).team, row.team) << row.name;
}

TEST(SelectTeamTest, TheChosenModulesTeamFollowsTheChoice)
{
    // A dialog with no module source; FillList gives its items directly as text, data and team,
    // followed by the module count.
    CSelectTeam dialog(nullptr, false);
    dialog.FillList({{" 1234 - 10.0.0.5", 0, "1234"}, {"77 - 10.0.0.6\r\nIn Use x", 1 | 0x8000, "77"},
                     {" 8 - 10.0.0.7", 2, "8"}},
                    3);
    // No choice has been made yet, so there is no team.
    EXPECT_TRUE(dialog.selectedTeam().isEmpty());
    // Picks the first item whose text starts with the prefix; the test relies on one always
    // matching.
    const auto select = [&dialog](const char* text) {
        dialog.list()->setCurrentItem(dialog.list()->findItems(QString::fromLatin1(text), Qt::MatchStartsWith)[0]);
    };
    select(" 8 -");
    EXPECT_EQ(dialog.selectedTeam(), "8");
    select("77 -"); // in use: the earlier choice stays, and its team with it
    EXPECT_EQ(dialog.selectedIndex(), 2);
    EXPECT_EQ(dialog.selectedTeam(), "8");
    select(" 1234 -");
    EXPECT_EQ(dialog.selectedTeam(), "1234");
    // Module 0 renamed: its item is replaced, the choice follows to the new name.
    dialog.FillList({{" 4321 - 10.0.0.5", 0, "4321"}}, 3);
    EXPECT_EQ(dialog.selectedIndex(), 0);
    EXPECT_EQ(dialog.selectedTeam(), "4321");
}

// A flagged value, or one at or past the count, gives -1. Otherwise the value itself is the module
// index.
TEST(TeamListTest, OnlyPlainIndexesOfTheListCanBeChosen)
{
    EXPECT_EQ(TeamList::ChoosableIndex(2, 3), 2);
    EXPECT_EQ(TeamList::ChoosableIndex(3, 3), -1) << "beyond the list";
    EXPECT_EQ(TeamList::ChoosableIndex(2 | 0x8000, 3), -1);
    EXPECT_EQ(TeamList::ChoosableIndex(2 | 0xC000, 3), -1);
}

TEST(SelectTeamTest, ListKeepsUnchangedItemsAndSelectionSkipsFlaggedOnes)
{
    CSelectTeam dialog(nullptr, false);
    EXPECT_EQ(dialog.windowTitle(), "Teams Found");
    EXPECT_EQ(dialog.selectedIndex(), -1);
    // Controls are looked up by numeric id: 159 is the Rescan button and 223 is the list.
    ASSERT_NE(dialog.control(159), nullptr);
    EXPECT_EQ(qobject_cast<QAbstractButton*>(dialog.control(159))->text(), "&Rescan");
    CListBoxST* list = dialog.list();
    ASSERT_EQ(dialog.control(223), list);

    dialog.FillList({{"b - 10.0.0.6\r\nIn Use x", 0 | 0x8000}, {" a - 10.0.0.5", 1}}, 2);
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text(), " a - 10.0.0.5") << "sorted: free modules first";
    // Kept to show that refilling reuses an unchanged item instead of making a new one.
    QListWidgetItem* kept = list->item(0);

    list->setCurrentRow(0);
    // Row 0 holds module 1, because the list is sorted. The selected index is the module index
    // from the item's data, not the row.
    EXPECT_EQ(dialog.selectedIndex(), 1);
    list->setCurrentRow(1); // in use: the earlier choice stays
    EXPECT_EQ(dialog.selectedIndex(), 1);

    // Module 0 became free, module 1 is unchanged.
    dialog.FillList({{" b - 10.0.0.6", 0}, {" a - 10.0.0.5", 1}}, 2);
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0), kept);
    list->setCurrentRow(1);
    // With both modules now free, " a" still sorts before " b", so row 1 is module 0.
    EXPECT_EQ(list->currentItem()->text(), " b - 10.0.0.6");
    EXPECT_EQ(dialog.selectedIndex(), 0);
}

// A list source that hands out a set listing and records what the dialog asks.
struct ScriptedModules : ModuleListSource {
    TeamList::Listing listing;
    // Mutable because list() is const yet records each context it is given.
    mutable std::vector<TeamList::Context> asked;
    int rescans = 0;

    TeamList::Listing list(const TeamList::Context& context) const override
    {
        asked.push_back(context);
        return listing;
    }
    void rescan() override { ++rescans; }
};

TEST(SelectTeamTest, ReadsItsSourceWithThePositionsAndRescansOnOpeningAndOnRescan)
{
    // The second constructor argument turns up in the context as fake-module mode. Addresses set
    // before show are passed to the source.
    ScriptedModules modules;
    modules.listing = {{{"b - 10.0.0.6\r\nIn Use x", 0 | 0x8000}, {" a - 10.0.0.5", 1}}, 2};
    CSelectTeam dialog(&modules, true);
    dialog.SetPositionAddresses({"10.0.0.9", "", "", ""});
    dialog.show();
    EXPECT_EQ(modules.rescans, 1) << "opening asks the modules to announce themselves";
    ASSERT_EQ(modules.asked.size(), 1u);
    EXPECT_TRUE(modules.asked[0].fakeModuleMode);
    EXPECT_EQ(modules.asked[0].positionAddresses[0], "10.0.0.9");
    ASSERT_EQ(dialog.list()->count(), 2);
    EXPECT_EQ(dialog.list()->item(0)->text(), " a - 10.0.0.5");

    // Clicking Rescan only asks for a rescan. The source is read again only by Refresh, as the
    // count of two reads after it shows.
    qobject_cast<QAbstractButton*>(dialog.control(159))->click();
    EXPECT_EQ(modules.rescans, 2);

    // The refresh reads the source again: module 0 became free.
    modules.listing.items[0] = {" b - 10.0.0.6", 0};
    dialog.Refresh();
    EXPECT_EQ(modules.asked.size(), 2u);
    dialog.list()->setCurrentRow(1);
    EXPECT_EQ(dialog.list()->currentItem()->text(), " b - 10.0.0.6");
    EXPECT_EQ(dialog.selectedIndex(), 0);
    dialog.hide();
}

// All logo paths lie in a temporary folder. Only the stored-logo folder is made in SetUp; the
// default icon file is never created.
struct DetailsTest : ::testing::Test {
    ScriptedPrompt prompt;
    QTemporaryDir dir;
    TeamLogoFiles logos{TeamLogoFolders{dir.filePath("images/teamicon.GIF"), dir.filePath("teamlogo"),
                                        dir.filePath("teamtimerlogo")}};
    // The position as the field published it.
    PositionSnapshot position;

    void SetUp() override
    {
        // The team name and the number used for logo file names are both 1234.
        position.team = position.teamNumber = "1234";
        QDir().mkpath(dir.filePath("teamlogo"));
    }
    // The logo is handled only as a file, so its bytes need not be a picture.
    void storeLogo()
    {
        QFile file(dir.filePath("teamlogo/1234.png"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not really a picture");
    }
    QString timerCopy() const { return dir.filePath("teamtimerlogo/1234.png"); }
    // The box saved as the window saves it: the approval it had, the box as ticked.
    bool save(bool ticked, std::vector<bool>& told)
    {
        const TeamLogoFiles::Approval saved = logos.save(position.teamNumber, position.logoOnTimer, ticked, prompt);
        if (saved.changed)
            told.push_back(saved.approved);
        position.logoOnTimer = saved.approved;
        return saved.approved;
    }
};

TEST_F(DetailsTest, ValueTexts)
{
    EXPECT_EQ(ModuleDetailsText::Volts(11000), "11.000V");
    EXPECT_EQ(ModuleDetailsText::Volts(7465), "7.465V");
    EXPECT_EQ(ModuleDetailsText::FreeFlash(49152), "49152 Bytes");
    EXPECT_EQ(ModuleDetailsText::Version(1, 29), "V 1.29");
    // The Bluetooth bytes are shown as hex joined by dashes, then the number and " (?)". Port 80
    // is left out of the link.
    EXPECT_EQ(PositionDetails::Bluetooth({0x00, 0x16, 0x53, 0x0a, 0xbc, 0xde, 0x00}, 17),
              "00-16-53-0a-bc-de-00 17 (?)");
    EXPECT_EQ(PositionDetails::ModuleUrl("10.0.0.5", 80), "http://10.0.0.5");
    EXPECT_EQ(PositionDetails::ModuleUrl("10.0.0.5", 8080), "http://10.0.0.5:8080");
}

// Robot battery: default from 11000 mV, caution from 9000, error below. Module battery: default
// from 7500, caution from 7000, error below. Each row is a boundary and the value one below it.
TEST_F(DetailsTest, ColoursByThreshold)
{
    using ModuleDetailsText::Tint;
    struct Row {
        qint32 mv;
        Tint robot, nxt;
    };
    const Row rows[] = {
        {11000, Tint::Default, Tint::Default}, {10999, Tint::Caution, Tint::Default},
        {9000, Tint::Caution, Tint::Default},  {8999, Tint::Error, Tint::Default},
        {7500, Tint::Error, Tint::Default},    {7499, Tint::Error, Tint::Caution},
        {7000, Tint::Error, Tint::Caution},    {6999, Tint::Error, Tint::Error},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(ModuleDetailsText::RobotBatteryTint(row.mv), row.robot) << row.mv;
        EXPECT_EQ(ModuleDetailsText::NxtBatteryTint(row.mv), row.nxt) << row.mv;
    }
    EXPECT_EQ(ModuleDetailsText::TeleopProgramTint(""), Tint::Error);
    EXPECT_EQ(ModuleDetailsText::TeleopProgramTint("Drive"), Tint::Default);
    EXPECT_EQ(ModuleDetailsText::CurrentProgramTint(""), Tint::Caution);
    EXPECT_EQ(ModuleDetailsText::CurrentProgramTint("Drive"), Tint::Default);
}

TEST_F(DetailsTest, TickingCopiesTheLogoAndUntickingDeletesIt)
{
    storeLogo();
    std::vector<bool> told;
    EXPECT_TRUE(save(true, told));
    EXPECT_TRUE(QFile::exists(timerCopy()));
    EXPECT_TRUE(logos.approved("1234"));

    // Unchanged, so nothing is done and nothing is told. That is why told ends with three entries,
    // not four.
    EXPECT_TRUE(save(true, told)) << "unchanged: nothing done";
    EXPECT_FALSE(save(false, told));
    EXPECT_FALSE(QFile::exists(timerCopy()));
    EXPECT_FALSE(logos.approved("1234"));

    // Ticked again: the stored copy comes back over any old timer copy.
    EXPECT_TRUE(save(true, told));
    EXPECT_TRUE(QFile::exists(timerCopy()));
    EXPECT_EQ(told, (std::vector<bool>{true, false, true}));
    EXPECT_TRUE(prompt.asked.isEmpty());
}

// Nothing was stored, so the copy fails. The approval stays off, nothing is told, and one message
// is shown.
TEST_F(DetailsTest, FailedCopyLeavesTheLogoUnapprovedAndIsReported)
{
    std::vector<bool> told;
    EXPECT_FALSE(save(true, told)) << "no stored logo to copy";
    EXPECT_FALSE(position.logoOnTimer);
    EXPECT_TRUE(told.empty());
    EXPECT_FALSE(QFile::exists(timerCopy()));
    ASSERT_EQ(prompt.asked.size(), 1);
    EXPECT_TRUE(prompt.asked[0].startsWith("Unable to copy ")) << prompt.asked[0].toStdString();
}

TEST_F(DetailsTest, FailedDeletionIsReportedAndKeepsTheApproval)
{
    // A folder in the timer copy's place cannot be removed as a file, also by root.
    QDir().mkpath(timerCopy() + "/inside");
    position.logoOnTimer = true;
    std::vector<bool> told;
    EXPECT_TRUE(save(false, told));
    EXPECT_TRUE(position.logoOnTimer);
    EXPECT_TRUE(told.empty());
    ASSERT_EQ(prompt.asked.size(), 1);
    EXPECT_TRUE(prompt.asked[0].startsWith("Unable to delete ")) << prompt.asked[0].toStdString();
}

TEST_F(DetailsTest, WithoutATeamNumberNothingIsApprovedNorTouched)
{
    // An empty number, one with a path in it, and one still carrying NXT are all refused without a
    // message. No file appears in the timer folder.
    for (const char* number : {"", "../1234", "NXT1234"}) {
        SCOPED_TRACE(number);
        position.teamNumber = QString::fromLatin1(number);
        position.logoOnTimer = true;
        std::vector<bool> told;
        EXPECT_FALSE(save(true, told));
        EXPECT_TRUE(told.empty());
        EXPECT_FALSE(logos.approved(position.teamNumber));
    }
    EXPECT_TRUE(prompt.asked.isEmpty());
    EXPECT_TRUE(QDir(dir.filePath("teamtimerlogo")).isEmpty());
}

TEST_F(DetailsTest, DialogShowsTheEntry)
{
    position.moduleAddress = "10.0.0.5";
    position.moduleBatteryMv = 9500;
    position.brickBatteryMv = 6900;
    position.usbMv = 5010;
    position.program = "";
    position.teleopProgram = "Drive";
    position.freeFlash = 1024;
    position.firmwareMajor = 1;
    position.firmwareMinor = 31;
    position.lastError = "Invalid Password";
    position.useDefaultLogo = true;
    // The position uses the default logo, so the checkbox is hidden. The two colours are the error
    // and caution colours, in that order, as the colour checks below show.
    CNXTInformation dialog(PositionDetails::Read(position, 80, logos.shownLogo(position.teamNumber, true)),
                           {3947775, 65535}, {});
    EXPECT_EQ(dialog.windowTitle(), "Details");
    EXPECT_EQ(dialog.text(211), "1234") << "the team name, without NXT";
    EXPECT_EQ(dialog.text(218), "10.0.0.5");
    EXPECT_EQ(qobject_cast<CHyperlinkStatic*>(dialog.control(218))->target(), "http://10.0.0.5");
    EXPECT_EQ(dialog.text(202), "9.500V");
    EXPECT_EQ(dialog.text(219), "6.900V");
    EXPECT_EQ(dialog.text(214), "5.010V");
    EXPECT_EQ(dialog.text(208), "1024 Bytes");
    EXPECT_EQ(dialog.text(201), "V 1.31");
    EXPECT_EQ(dialog.text(222), "Invalid Password");
    EXPECT_EQ(dialog.control(202)->accessibleDescription(), "Robot Battery Voltage");
    // Robot 9500 mV is caution, module 6900 mV is error, and the empty program is caution.
    const auto colour = [&dialog](int id) { return qobject_cast<CColorStatic*>(dialog.control(id))->textColour(); };
    EXPECT_EQ(colour(202), QColor(255, 255, 0)) << "caution";
    EXPECT_EQ(colour(219), QColor(255, 60, 60)) << "error: 3947775 is red 255, green 60, blue 60";
    EXPECT_EQ(colour(221), QColor(255, 255, 0)) << "no program running";
    EXPECT_TRUE(dialog.control(229)->isHidden()) << "the module serves no logo of its own";
}

TEST_F(DetailsTest, ShownLogoIsTheStoredOneElseTheDefaultIcon)
{
    const QString icon = dir.filePath("images/teamicon.GIF");
    // Without a stored logo, or when the module's own logo is wanted, the default icon's path is
    // returned even though that file does not exist.
    EXPECT_EQ(logos.shownLogo("1234", false), icon) << "nothing stored yet";
    storeLogo();
    EXPECT_EQ(logos.shownLogo("1234", false), dir.filePath("teamlogo/1234.png"));
    EXPECT_EQ(logos.shownLogo("1234", true), icon) << "the module serves no logo of its own";
    EXPECT_EQ(logos.shownLogo("", false), icon);
}

TEST_F(DetailsTest, DialogOkSavesTheCheckBox)
{
    storeLogo();
    std::vector<bool> told;
    // Accepting the dialog calls the save callback with the box's state.
    CNXTInformation dialog(PositionDetails::Read(position, 80, logos.shownLogo(position.teamNumber, false)), {},
                           [this, &told](bool ticked) { return save(ticked, told); });
    auto* box = qobject_cast<QCheckBox*>(dialog.control(229));
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->isHidden());
    EXPECT_EQ(box->text(), "Display Logo on Timer");
    box->setChecked(true);
    dialog.accept();
    EXPECT_TRUE(position.logoOnTimer);
    EXPECT_EQ(told, std::vector<bool>{true});
    EXPECT_TRUE(QFile::exists(timerCopy()));
}

TEST(DetailsValueTest, ShowsTheCopiedValuesAndSavesThroughItsCaller)
{
    ModuleDetails details;
    details.teamName = QStringLiteral("1234");
    details.moduleAddress = QStringLiteral("10.0.0.11");
    details.moduleBatteryMv = 7400;
    details.currentProgram = QStringLiteral("teleop.rxe");
    std::vector<bool> saved;
    // The caller decides what the box shows afterwards: here, a refused approval.
    CNXTInformation dialog(details, {}, [&saved](bool ticked) {
        saved.push_back(ticked);
        return false;
    });
    EXPECT_EQ(dialog.text(211), "1234");
    EXPECT_EQ(dialog.text(218), "10.0.0.11");
    EXPECT_EQ(dialog.text(202), ModuleDetailsText::Volts(7400));
    EXPECT_EQ(dialog.text(221), "teleop.rxe");
    auto* box = qobject_cast<QCheckBox*>(dialog.control(229));
    ASSERT_NE(box, nullptr);
    box->setChecked(true);
    dialog.accept();
    EXPECT_EQ(saved, std::vector<bool>{true});
    EXPECT_FALSE(box->isChecked());
}

} // namespace
