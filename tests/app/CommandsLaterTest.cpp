// The main window when the field carries its commands out later, as it does
// once the field has a thread of its own: Choose, Details and its "Display
// Logo on Timer" show what the window knows or what was published, never the
// field read right after a post. The field's wake-up is held, so a posted
// command waits in the queue until the test carries it out.

#include "fcs/app/Competition.h"
#include "fcs/app/NxtInformation.h"
#include "fcs/app/SelectTeam.h"
#include "fcs/app/TervoFCSApp.h"
#include "fcs/controls/ListBoxST.h"
#include "fcs/core/FieldSnapshotFeed.h"
#include "fcs/field/FieldCommandQueue.h"
#include "fcs/link/TeamEntry.h"
#include "tests/support/FakePlatformWindow.h"
#include "tests/support/WhenModal.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <gtest/gtest.h>
#include <map>
#include <memory>

namespace {

constexpr int kTeamEdit = 168;
constexpr int kOnTimer = 229;

struct CommandsLater : FakePlatformWindow {
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(Open()); }

    // From now on a posted command waits until carryOut().
    void holdCommands() { window->fieldCommands().setWake({}); }
    void carryOut() { window->field().carryOutCommands(); }

    QLineEdit* teamBox(int t) const { return qobject_cast<QLineEdit*>(window->control(kTeamEdit + t)); }
    const PositionSnapshot& published(int t) const { return app->fieldFeed().latest()->positions.at(size_t(t)); }

    QString logoDir() const { return window->teamEntry(0).logoFolders.teamLogoDir; }
    QString timerLogoDir() const { return window->teamEntry(0).logoFolders.teamTimerLogoDir; }
    static void write(const QString& path)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not really a picture");
    }

    CNXTInformation* openDetails(int t)
    {
        window->ShowDetails(t);
        return window->findChild<CNXTInformation*>();
    }
    // Details opened, the box set as given, OK: what the box shows then.
    bool saveDetails(int t, bool ticked)
    {
        std::unique_ptr<CNXTInformation> dialog(openDetails(t));
        EXPECT_NE(dialog, nullptr);
        if (!dialog)
            return false;
        auto* box = qobject_cast<QCheckBox*>(dialog->control(kOnTimer));
        box->setChecked(ticked);
        dialog->accept();
        return box->isChecked();
    }
};

TEST_F(CommandsLater, ChooseFillsTheBoxWithTheChosenModulesTeamBeforeTheFieldHasIt)
{
    struct Case {
        const char* module;
        const char* box; // what the box shows: the team the position will have
    };
    const Case cases[] = {
        {"NXT1234", "1234"},
        {"JRV77", "77"},    // the list shows "JRV77"; the position names the team 77
        {"Robot", "5"},     // no team number: the box keeps what it had
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.module);
        TearDown();
        SetUp();
        teamBox(2)->setText(QStringLiteral("5"));
        hear(QString::fromLatin1(c.module), QStringLiteral("00:04:A3:00:00:0%1").arg(index + 1),
             QStringLiteral("10.0.0.1%1").arg(index));
        holdCommands();
        whenModal<CSelectTeam>([](CSelectTeam& dialog) {
            dialog.list()->setCurrentRow(0);
            dialog.accept();
        });
        window->ChooseModule(2);
        EXPECT_EQ(teamBox(2)->text(), c.box);
        EXPECT_EQ(window->teamEntry(2).discoveryIndex, -1) << "the field has not carried it out yet";

        carryOut();
        EXPECT_EQ(window->teamEntry(2).discoveryIndex, 0);
        EXPECT_EQ(window->teamEntry(2).GetTeamNumber(), c.box);
        EXPECT_EQ(published(2).teamNumber, c.box);
        ++index;
    }
}

TEST_F(CommandsLater, DetailsShowsThePublishedValuesOfTheMomentItOpened)
{
    TeamEntry& red2 = window->teamEntry(1);
    red2.SetModuleName(QStringLiteral("NXT77"));
    red2.moduleAddress = QStringLiteral("10.0.0.7");
    red2.moduleBatteryMv = 9500;
    red2.nxtBatteryMv = 7200;
    red2.usbMv = 5010;
    red2.teleopProgram = QStringLiteral("Drive");
    red2.currentProgram = QStringLiteral("Auto.rxe");
    red2.freeFlash = 2048;
    red2.btAddress = {0x00, 0x16, 0x53, 0x0a, 0xbc, 0xde, 0x00};
    red2.btSignal = 17;
    red2.moduleInfo.lastError = QStringLiteral("Invalid Password");
    window->UpdateControls(); // published, as after a tick

    std::unique_ptr<CNXTInformation> dialog(openDetails(1));
    ASSERT_NE(dialog, nullptr);
    const std::map<int, QString> shown = {
        {211, "77"},         {218, "10.0.0.7"},   {202, "9.500V"},     {219, "7.200V"},
        {214, "5.010V"},     {220, "Drive"},      {221, "Auto.rxe"},   {208, "2048 Bytes"},
        {203, "00-16-53-0a-bc-de-00 17 (?)"},     {222, "Invalid Password"},
    };
    for (const auto& [id, text] : shown)
        EXPECT_EQ(dialog->text(id), text) << id;

    // The field moves on; the open dialog keeps the values it opened with.
    red2.moduleBatteryMv = 8000;
    red2.moduleInfo.lastError.clear();
    window->UpdateControls();
    EXPECT_EQ(dialog->text(202), "9.500V");
    EXPECT_EQ(dialog->text(222), "Invalid Password");
    dialog.reset();

    // Opened again, it shows what was published last, not the position as it stands.
    FieldSnapshot field = *app->fieldFeed().latest();
    field.positions[1].moduleBatteryMv = 11000;
    field.positions[1].freeFlash = 4096;
    ASSERT_TRUE(app->fieldFeed().publish(field));
    dialog.reset(openDetails(1));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->text(202), "11.000V");
    EXPECT_EQ(dialog->text(208), "4096 Bytes");
}

TEST_F(CommandsLater, TheWindowApprovesTheTimerLogoAndTheFieldTakesTheOutcome)
{
    struct Case {
        const char* name;
        bool storedLogo;
        bool approvedBefore;
        bool copyIsAFolder; // the approved copy cannot be removed
        bool ticked;
        // What follows.
        bool shown;
        bool copyThere;
        const char* told; // the start of what the operator is told; none when empty
    };
    const Case cases[] = {
        {"approved", true, false, false, true, true, true, ""},
        {"approved without a stored logo", false, false, false, true, false, false, "Unable to copy "},
        {"withdrawn", true, true, false, false, false, false, ""},
        {"a withdrawal the disk refuses", true, true, true, false, true, true, "Unable to delete "},
        {"left approved", true, true, false, true, true, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // The folders outlive the window: each case starts without logos.
        QDir(logoDir()).removeRecursively();
        QDir(timerLogoDir()).removeRecursively();
        teamBox(2)->setText(QStringLiteral("42"));
        TeamEntry& blue1 = window->teamEntry(2);
        const QString copy = QDir(timerLogoDir()).filePath(QStringLiteral("42.png"));
        if (c.storedLogo)
            write(QDir(logoDir()).filePath(QStringLiteral("42.png")));
        if (c.copyIsAFolder)
            QDir().mkpath(copy + QStringLiteral("/inside"));
        else if (c.approvedBefore)
            write(copy);
        blue1.logoOnTimer = c.approvedBefore;
        blue1.logoWritten = true; // a new logo the operator has not looked at
        window->UpdateControls();
        prompt.asked.clear();

        holdCommands();
        EXPECT_EQ(saveDetails(2, c.ticked), c.shown) << "the box shows the outcome at once";
        EXPECT_EQ(QFileInfo::exists(copy), c.copyThere);
        if (*c.told == '\0') {
            EXPECT_TRUE(prompt.asked.isEmpty()) << prompt.asked.join('|').toStdString();
        } else {
            ASSERT_EQ(prompt.asked.size(), 1);
            EXPECT_TRUE(prompt.asked[0].startsWith(QLatin1String(c.told))) << prompt.asked[0].toStdString();
        }
        EXPECT_EQ(blue1.logoOnTimer, c.approvedBefore) << "the field has not carried it out yet";

        carryOut();
        EXPECT_EQ(blue1.logoOnTimer, c.shown);
        EXPECT_EQ(published(2).logoOnTimer, c.shown);
        EXPECT_FALSE(blue1.logoWritten) << "looked at";
    }
}

TEST_F(CommandsLater, AnApprovalForATeamThatHasLeftIsNotSaved)
{
    teamBox(2)->setText(QStringLiteral("42"));
    write(QDir(logoDir()).filePath(QStringLiteral("42.png")));
    window->UpdateControls();
    std::unique_ptr<CNXTInformation> dialog(openDetails(2));
    ASSERT_NE(dialog, nullptr);
    // Another team takes the position while the dialog is open.
    teamBox(2)->setText(QStringLiteral("43"));
    auto* box = qobject_cast<QCheckBox*>(dialog->control(kOnTimer));
    box->setChecked(true);
    dialog->accept();
    EXPECT_FALSE(box->isChecked());
    EXPECT_FALSE(QFileInfo::exists(QDir(timerLogoDir()).filePath(QStringLiteral("42.png"))));
    EXPECT_FALSE(window->teamEntry(2).logoOnTimer);
    EXPECT_EQ(window->teamEntry(2).GetTeamNumber(), "43");
}

TEST_F(CommandsLater, ATypedTeamCarriesWhetherTheWindowFoundItsApprovedLogo)
{
    write(QDir(timerLogoDir()).filePath(QStringLiteral("55.png")));
    teamBox(0)->setText(QStringLiteral("55"));
    EXPECT_TRUE(window->teamEntry(0).logoOnTimer);
    EXPECT_TRUE(published(0).logoOnTimer);
    teamBox(0)->setText(QStringLiteral("56"));
    EXPECT_FALSE(window->teamEntry(0).logoOnTimer) << "no approved copy for 56";
    // The field looks at no file: a command that says nothing of a logo shows none.
    ASSERT_TRUE(window->fieldCommands().post(FieldCommand::assignTeam(1, QStringLiteral("55"))));
    EXPECT_FALSE(window->teamEntry(1).logoOnTimer);
}

} // namespace
