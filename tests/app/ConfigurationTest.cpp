/*
 * Drives the CConfiguration dialog with QTest clicks and keystrokes on controls found by numeric
 * id, and checks what it shows, what it returns through matchSettings() and password(), and what
 * reaches Preferences. The fixture hands each new dialog its Preferences, a ScriptedPrompt, a
 * MatchSettings and ScoringServerHooks. The prompt records each question and answers from a queue;
 * the hooks count connects and disconnects and report a link state the test controls. The tests
 * show that typed lengths reach only the match settings, while Defaults followed by OK also writes
 * them to the preferences. Read Config writes the preferences at once, and ending integration
 * takes effect even on Cancel. The last tests cover file-filter conversion and the About dialog.
 */
#include "fcs/app/AboutDlg.h"
#include "fcs/app/Configuration.h"
#include "fcs/app/Preferences.h"
#include "fcs/controls/ColorButton.h"
#include "fcs/controls/HyperlinkStatic.h"
#include "fcs/controls/TimeEdit.h"
#include "fcs/controls/VersionNumberEdit.h"
#include "fcs/resources/VersionResource.h"
#include "tests/support/ScriptedPrompt.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using Answer = Prompt::Answer;

class ConfigurationTest : public ::testing::Test {
protected:
    // Each colour preference gets a distinct small number, 1 to 5, so every colour button's value
    // can be told apart. The time limits in prefs and in settings are set to the same values.
    ConfigurationTest()
    {
        prefs.okColor = 1;
        prefs.cautionColor = 2;
        prefs.errorColor = 3;
        prefs.redTeamColor = 4;
        prefs.blueTeamColor = 5;
        prefs.password = QStringLiteral("secret");
        prefs.autonomousTimeLimit = 20;
        prefs.teleopTimeLimit = 100;
        prefs.warnEndOfMatchLimit = 15;
        prefs.joystickFrequency = 40;
        prefs.minModuleMajor = 3;
        prefs.minModuleMinor = 7;
        prefs.ssIntegration = 1;
        prefs.ssAddress = 0x7F000005; // 127.0.0.5
        settings.autonomousSeconds = 20;
        settings.teleopSeconds = 100;
        settings.warningSeconds = 15;
        // integrationActive reports linkActive. connect counts the call and sets the link to
        // whatever connectSucceeds says, so a successful connect makes the status read as
        // connected. disconnect counts the call and drops the link.
        hooks.integrationActive = [this] { return linkActive; };
        hooks.connect = [this] {
            ++connects;
            linkActive = connectSucceeds;
            return connectSucceeds;
        };
        hooks.disconnect = [this] {
            ++disconnects;
            linkActive = false;
        };
    }

    std::unique_ptr<CConfiguration> open()
    {
        // Each call builds a new dialog over the same fixture members, so changes the dialog
        // writes to prefs carry over between dialogs within one test.
        auto dialog = std::make_unique<CConfiguration>(prefs, prompt, settings, prefs.password, hooks);
        // The chooser returns chosenFile; an empty string plays the part of a cancelled chooser.
        dialog->setFileChooser([this](QWidget*) { return chosenFile; });
        // Shown, so that isVisible checks and mouse clicks on its controls work.
        dialog->show();
        return dialog;
    }

    template <typename T> static T* item(CConfiguration& dialog, int id)
    {
        // A control missing or of another type records a non-fatal failure naming the id and
        // returns nullptr.
        T* widget = qobject_cast<T*>(dialog.control(id));
        EXPECT_NE(widget, nullptr) << id;
        return widget;
    }
    static void click(CConfiguration& dialog, int id)
    {
        QTest::mouseClick(dialog.control(id), Qt::LeftButton);
    }
    static void type(CConfiguration& dialog, int id, const QString& text)
    {
        // Select all and Backspace first, so the box ends up holding just the new text; an empty
        // text leaves it empty.
        auto* edit = item<QLineEdit>(dialog, id);
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
    }
    static void typeTime(CConfiguration& dialog, int id, const char* digits)
    {
        // With the cursor at the start, the digits overwrite the mm:ss mask: "0045" reads 00:45,
        // which is 45 seconds, and "0230" reads 02:30, which is 150 seconds.
        auto* edit = item<CTimeEdit>(dialog, id);
        edit->setCursorPosition(0);
        QTest::keyClicks(edit, QString::fromLatin1(digits));
    }

    Preferences prefs;
    ScriptedPrompt prompt;
    MatchSettings settings;
    ScoringServerHooks hooks;
    // The link starts up, so the status reads connected. Connects fail unless a test sets
    // connectSucceeds.
    bool linkActive = true;
    bool connectSucceeds = false;
    int connects = 0;
    int disconnects = 0;
    QString chosenFile;
};

TEST_F(ConfigurationTest, ControlsShowTheValuesHandedIn)
{
    auto dialog = open();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Configuration"));
    EXPECT_EQ(item<QLineEdit>(*dialog, 236)->text(), QStringLiteral("secret"));
    EXPECT_EQ(item<QLineEdit>(*dialog, 236)->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(item<QLineEdit>(*dialog, 237)->text().isEmpty());
    EXPECT_FALSE(dialog->control(237)->isEnabled());
    // Seconds shown as mm:ss: 20 gives 00:20 and 100 gives 01:40. Version 3 with minor 7 shows as
    // "3.07".
    EXPECT_EQ(item<CTimeEdit>(*dialog, 163)->text(), QStringLiteral("00:20"));
    EXPECT_EQ(item<CTimeEdit>(*dialog, 164)->text(), QStringLiteral("01:40"));
    EXPECT_EQ(item<CTimeEdit>(*dialog, 243)->text(), QStringLiteral("00:15"));
    EXPECT_EQ(item<CVersionNumberEdit>(*dialog, 169)->text(), QStringLiteral("3.07"));
    for (const int id : {165, 167, 166, 244})
        EXPECT_TRUE(item<QCheckBox>(*dialog, id)->isChecked()) << id;
    const std::pair<int, const char*> captions[] = {{165, "&Autonomous Time Period"},
                                                    {167, "&Tele-Operated Time Period"},
                                                    {166, "&Pause Between Periods?"},
                                                    {244, "End of Match Warning ?"}};
    for (const auto& [id, text] : captions)
        EXPECT_EQ(item<QCheckBox>(*dialog, id)->text(), QLatin1String(text));
    // Each colour button id paired with the preference the constructor set: 212 ok, 206 caution,
    // 207 error, 213 red, 216 blue.
    const std::pair<int, int> faces[] = {{212, 1}, {206, 2}, {207, 3}, {213, 4}, {216, 5}};
    for (const auto& [id, packed] : faces)
        EXPECT_EQ(dialog->model().colour(id), packed);
    // 241 is the Read Config button; 246 is the scoring-server status text.
    EXPECT_TRUE(dialog->control(241)->isVisible());
    EXPECT_EQ(item<QLabel>(*dialog, 246)->text(), QStringLiteral("Connected to Scoring Server at 127.0.0.5."));
}

TEST_F(ConfigurationTest, ThePasswordCanBeShownToReadItOut)
{
    auto dialog = open();
    QCheckBox* show = nullptr;
    // The Show password box is found by its accessible name, not by an id.
    for (QCheckBox* box : dialog->findChildren<QCheckBox*>())
        if (box->accessibleName() == QLatin1String("Show password"))
            show = box;
    ASSERT_NE(show, nullptr);
    EXPECT_FALSE(show->isChecked());
    QTest::mouseClick(show, Qt::LeftButton);
    EXPECT_EQ(item<QLineEdit>(*dialog, 236)->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(item<QLineEdit>(*dialog, 236)->displayText(), QStringLiteral("secret"));
    EXPECT_EQ(item<QLineEdit>(*dialog, 237)->echoMode(), QLineEdit::Password) << "the confirmation stays hidden";
    QTest::mouseClick(show, Qt::LeftButton);
    EXPECT_EQ(item<QLineEdit>(*dialog, 236)->echoMode(), QLineEdit::Password);
}

TEST_F(ConfigurationTest, StatusFieldFollowsIntegration)
{
    // The status depends on integration and link together. With integration on but the link down,
    // it names the address. With integration off, it says so whatever the link state is.
    linkActive = false;
    EXPECT_EQ(item<QLabel>(*open(), 246)->text(), QStringLiteral("Unable to integrate with scoring server 127.0.0.5"));
    prefs.ssIntegration = 0;
    EXPECT_EQ(item<QLabel>(*open(), 246)->text(), QStringLiteral("Scoring Server integration is off"));
}

TEST_F(ConfigurationTest, TeleopCheckBoxControlsItsDependants)
{
    auto dialog = open();
    // Unticking tele-operated (167) disables its length, the warning box and warning time, and the
    // pause box. The autonomous length 163 stays enabled.
    click(*dialog, 167);
    EXPECT_FALSE(dialog->matchSettings().teleopEnabled);
    for (const int id : {164, 244, 243, 166})
        EXPECT_FALSE(dialog->control(id)->isEnabled()) << id;
    EXPECT_TRUE(dialog->control(163)->isEnabled());

    click(*dialog, 167);
    click(*dialog, 244);
    EXPECT_FALSE(dialog->matchSettings().endOfMatchWarning);
    EXPECT_FALSE(dialog->control(243)->isEnabled());
    EXPECT_TRUE(dialog->control(166)->isEnabled());
    // Unticking autonomous disables its length and also the pause box, even though tele-operated
    // is ticked again.
    click(*dialog, 165);
    EXPECT_FALSE(dialog->control(163)->isEnabled());
    EXPECT_FALSE(dialog->control(166)->isEnabled());
}

TEST_F(ConfigurationTest, PasswordRules)
{
    struct Case {
        const char* typed;
        const char* confirmation;
        const char* message; // nullptr: accepted
        const char* password;
    };
    // The typed password is trimmed; the confirmation is compared exactly as typed. So " fresh"
    // with " fresh" fails, because "fresh" differs from " fresh", while " fresh " with "fresh"
    // passes. A password left equal to the current one after trimming needs no confirmation. A
    // blank password is refused before the confirmation is looked at.
    const Case cases[] = {
        {"secret", "", nullptr, "secret"},
        {" secret ", "", nullptr, "secret"},
        {"", "", "Blank password not allowed", "secret"},
        {"   ", "x", "Blank password not allowed", "secret"},
        {"fresh", "", "Enter Confirmation Password", "secret"},
        {"fresh", "Fresh", "Passwords do not match", "secret"},
        {" fresh", " fresh", "Passwords do not match", "secret"},
        {"fresh", "fresh", nullptr, "fresh"},
        {" fresh ", "fresh", nullptr, "fresh"},
    };
    for (const Case& c : cases) {
        prompt.asked.clear();
        auto dialog = open();
        type(*dialog, 236, QString::fromLatin1(c.typed));
        // Editing the password enables the confirmation box, which the first test showed disabled.
        EXPECT_TRUE(dialog->control(237)->isEnabled()) << c.typed;
        type(*dialog, 237, QString::fromLatin1(c.confirmation));
        // Id 1 is OK and id 2 is Cancel. A refused password leaves the dialog open with one
        // message.
        click(*dialog, 1);
        if (c.message) {
            EXPECT_EQ(prompt.asked, QStringList{QString::fromLatin1(c.message)}) << c.typed;
            EXPECT_TRUE(dialog->isVisible()) << c.typed;
        } else {
            EXPECT_TRUE(prompt.asked.isEmpty()) << c.typed;
            EXPECT_EQ(dialog->result(), QDialog::Accepted) << c.typed;
        }
        EXPECT_EQ(dialog->password(), QLatin1String(c.password)) << c.typed;
        EXPECT_EQ(prefs.password, QStringLiteral("secret")); // only the main window applies
    }
}

TEST_F(ConfigurationTest, TypedLengthsReachTheMatchButNotThePreferences)
{
    auto dialog = open();
    typeTime(*dialog, 163, "0045");
    typeTime(*dialog, 164, "0230");
    typeTime(*dialog, 243, "0010");
    auto* version = item<CVersionNumberEdit>(*dialog, 169);
    version->setCursorPosition(0);
    // Typing "205" over the version mask gives 2.05, which is stored as major 2, minor 5.
    QTest::keyClicks(version, QStringLiteral("205"));
    click(*dialog, 1);
    ASSERT_EQ(dialog->result(), QDialog::Accepted);

    const MatchSettings result = dialog->matchSettings();
    EXPECT_EQ(result.autonomousSeconds, 45);
    EXPECT_EQ(result.teleopSeconds, 150);
    EXPECT_EQ(result.warningSeconds, 10);
    // ApplyToPreferences stores the version but leaves the three time limits alone; the typed
    // lengths live only in matchSettings.
    dialog->ApplyToPreferences();
    EXPECT_EQ(prefs.autonomousTimeLimit, 20);
    EXPECT_EQ(prefs.teleopTimeLimit, 100);
    EXPECT_EQ(prefs.warnEndOfMatchLimit, 15);
    EXPECT_EQ(prefs.minModuleMajor, 2);
    EXPECT_EQ(prefs.minModuleMinor, 5);
}

// "Upload Match Telemetry" shows the preference and stores it only with OK.
TEST_F(ConfigurationTest, TelemetryUploadIsAPreferenceSetWithOk)
{
    struct Case {
        int stored;
        bool click;
        bool ok;
        int after;
    };
    // Each row: the stored value, whether Space toggles box 250, OK or Cancel, and the value
    // stored afterwards. The last row toggles and then cancels, so 0 stays 0.
    const Case cases[] = {{0, false, true, 0}, {0, true, true, 1}, {1, true, true, 0}, {1, false, true, 1},
                          {0, true, false, 0}};
    for (const Case& c : cases) {
        prefs.uploadTelemetry = c.stored;
        auto dialog = open();
        auto* box = item<QCheckBox>(*dialog, 250);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->isChecked(), c.stored != 0);
        if (c.click)
            QTest::keyClick(box, Qt::Key_Space);
        click(*dialog, c.ok ? 1 : 2);
        // The preferences are applied only after an accepted dialog, as the main window would
        // apply them.
        if (dialog->result() == QDialog::Accepted)
            dialog->ApplyToPreferences();
        EXPECT_EQ(prefs.uploadTelemetry, c.after) << c.stored << c.click << c.ok;
    }
}

TEST_F(ConfigurationTest, DefaultsFollowedByCancelOnlyEndsIntegration)
{
    const Preferences before = prefs;
    auto dialog = open();
    click(*dialog, 167);
    // Defaults (240) resets every control, re-ticks the tele-operated box that was just unticked,
    // and shows integration as off.
    click(*dialog, 240);
    EXPECT_EQ(item<CTimeEdit>(*dialog, 163)->text(), QStringLiteral("00:30"));
    EXPECT_EQ(item<CTimeEdit>(*dialog, 164)->text(), QStringLiteral("02:00"));
    EXPECT_EQ(item<CVersionNumberEdit>(*dialog, 169)->text(), QStringLiteral("2.00"));
    EXPECT_TRUE(item<QCheckBox>(*dialog, 167)->isChecked());
    EXPECT_EQ(dialog->model().colour(212), 28672);
    EXPECT_EQ(item<QLabel>(*dialog, 246)->text(), QStringLiteral("Scoring Server integration is off"));
    // Cancel keeps every preference except integration: ssIntegration is already 0 and one
    // disconnect has run.
    click(*dialog, 2);

    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_EQ(prefs.ssIntegration, 0);
    EXPECT_EQ(disconnects, 1);
    EXPECT_EQ(prefs.okColor, before.okColor);
    EXPECT_EQ(prefs.blueTeamColor, before.blueTeamColor);
    EXPECT_EQ(prefs.password, before.password);
    EXPECT_EQ(prefs.joystickFrequency, before.joystickFrequency);
    EXPECT_EQ(prefs.autonomousTimeLimit, before.autonomousTimeLimit);
    EXPECT_EQ(prefs.teleopTimeLimit, before.teleopTimeLimit);
    EXPECT_EQ(prefs.minModuleMajor, before.minModuleMajor);
}

TEST_F(ConfigurationTest, DefaultsFollowedByOkSavesTheLengthsToo)
{
    auto dialog = open();
    click(*dialog, 240);
    click(*dialog, 1);
    ASSERT_EQ(dialog->result(), QDialog::Accepted);
    // After Defaults and OK, applying also writes the default lengths, 30/120/30 seconds, and a
    // joystick frequency of 30. It writes the default colours and version 2.00 as well. The
    // model's applyLengths flag reads false afterwards.
    dialog->ApplyToPreferences();
    EXPECT_EQ(prefs.autonomousTimeLimit, 30);
    EXPECT_EQ(prefs.teleopTimeLimit, 120);
    EXPECT_EQ(prefs.warnEndOfMatchLimit, 30);
    EXPECT_EQ(prefs.joystickFrequency, 30);
    EXPECT_EQ(prefs.okColor, 28672);
    EXPECT_EQ(prefs.cautionColor, 65535);
    EXPECT_EQ(prefs.errorColor, 3947775);
    EXPECT_EQ(prefs.redTeamColor, 255);
    EXPECT_EQ(prefs.blueTeamColor, 16711680);
    EXPECT_EQ(prefs.minModuleMajor, 2);
    EXPECT_EQ(prefs.minModuleMinor, 0);
    EXPECT_FALSE(dialog->model().state().applyLengths);
}

TEST_F(ConfigurationTest, ColourChooserSharesTheCurrentColours)
{
    auto dialog = open();
    ConfigurationModel::CustomColors seen{};
    int initial = -1;
    // The chooser receives the button's current colour as its start, 1 for the ok button. Custom
    // slots 0 to 4 hold the five current colours and slots 8 to 12 the defaults. An edit to a
    // custom slot comes back into the model, so slot 1 becomes the caution colour of button 206.
    dialog->setColourChooser([&](QWidget*, int start, ConfigurationModel::CustomColors& custom) {
        seen = custom;
        initial = start;
        custom[1] = 777; // the operator edits the caution slot
        return std::optional<int>(0x123456);
    });
    click(*dialog, 212);
    EXPECT_EQ(initial, 1);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(seen[static_cast<size_t>(i)], i + 1);
        EXPECT_EQ(seen[static_cast<size_t>(8 + i)], ConfigurationModel::kDefaultColours[static_cast<size_t>(i)]);
    }
    EXPECT_EQ(dialog->model().colour(212), 0x123456);
    EXPECT_EQ(dialog->model().colour(206), 777);
    // Packed colours keep red in the low byte, so 0x123456 has red 0x56, green 0x34 and blue 0x12.
    EXPECT_EQ(item<CColorButton>(*dialog, 212)->faceColour(), QColor(0x56, 0x34, 0x12));

    // An empty optional counts as a cancelled chooser, and the blue team colour stays 5.
    dialog->setColourChooser([](QWidget*, int, ConfigurationModel::CustomColors&) { return std::optional<int>(); });
    click(*dialog, 216);
    EXPECT_EQ(dialog->model().colour(216), 5);

    click(*dialog, 1);
    dialog->ApplyToPreferences();
    EXPECT_EQ(prefs.okColor, 0x123456);
    EXPECT_EQ(prefs.cautionColor, 777);
}

class ReadConfigTest : public ConfigurationTest {
protected:
    void SetUp() override
    {
        // The file exercises the reader's tolerance: a colon after a key, several spaces, and a
        // password whose outer spaces are trimmed but whose inner space is kept. Anything after
        // EndConfig is not read, so the second Password line has no effect.
        chosenFile = dir.filePath(QStringLiteral("field.ssc"));
        QFile file(chosenFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("AutonomousPeriod: 45\r\nTeleopPeriod 150\r\nEndOfMatchWarning 0\r\n"
                   "PauseBetweenPeriods 0\r\nPassword   field pass  \r\nIPAddr 127.0.0.9\r\n"
                   "MessageKey 7, 9\r\nFTPport 2121\r\nMessagePort 5005\r\nEndConfig\r\n"
                   "Password never read\r\n");
    }
    QTemporaryDir dir;
};

TEST_F(ReadConfigTest, AppliesTheFileAtOnceAndNoEndsIntegration)
{
    prompt.answers = {Answer::No};
    auto dialog = open();
    // Read Config writes the lengths and the password into prefs before OK. The answer No then
    // ends integration with one disconnect. EndOfMatchWarning 0 unticks the warning box but leaves
    // the stored warning time at 15.
    click(*dialog, 241);

    EXPECT_EQ(prompt.asked, QStringList{QStringLiteral("Would you like to integrate with the scoring server ?")});
    EXPECT_EQ(prefs.autonomousTimeLimit, 45);
    EXPECT_EQ(prefs.teleopTimeLimit, 150);
    EXPECT_EQ(prefs.warnEndOfMatchLimit, 15);
    EXPECT_EQ(prefs.password, QStringLiteral("field pass"));
    EXPECT_EQ(prefs.ssIntegration, 0);
    EXPECT_EQ(disconnects, 1);
    EXPECT_EQ(item<CTimeEdit>(*dialog, 163)->text(), QStringLiteral("00:45"));
    EXPECT_EQ(item<CTimeEdit>(*dialog, 164)->text(), QStringLiteral("02:30"));
    EXPECT_FALSE(item<QCheckBox>(*dialog, 244)->isChecked());
    EXPECT_FALSE(item<QCheckBox>(*dialog, 166)->isChecked());
    EXPECT_FALSE(dialog->control(243)->isEnabled());

    // The password from the file needs no confirmation on OK.
    click(*dialog, 1);
    ASSERT_EQ(dialog->result(), QDialog::Accepted);
    const MatchSettings result = dialog->matchSettings();
    EXPECT_FALSE(result.endOfMatchWarning);
    EXPECT_FALSE(result.pauseBetweenPeriods);
    EXPECT_TRUE(result.autonomousEnabled);
    EXPECT_EQ(dialog->password(), QStringLiteral("field pass"));
}

TEST_F(ReadConfigTest, YesStoresTheServerAndConnects)
{
    // The link starts down and the connect will succeed, so the Yes answer alone brings the status
    // to connected.
    connectSucceeds = true;
    linkActive = false;
    prefs.ssIntegration = 0;
    prompt.answers = {Answer::Yes};
    auto dialog = open();
    click(*dialog, 241);
    EXPECT_EQ(connects, 1);
    EXPECT_EQ(prefs.ssIntegration, 1);
    EXPECT_EQ(prefs.ssAddress, 0x7F000009u);
    EXPECT_EQ(prefs.ssKey1, 7);
    EXPECT_EQ(prefs.ssKey2, 9);
    EXPECT_EQ(prefs.ssFtpPort, 2121);
    EXPECT_EQ(prefs.ssMsgPort, 5005);
    EXPECT_EQ(prefs.ssDivision, 1);
    EXPECT_EQ(item<QLabel>(*dialog, 246)->text(), QStringLiteral("Connected to Scoring Server at 127.0.0.9."));
}

TEST_F(ReadConfigTest, UnreachableServerOffersToTurnIntegrationOff)
{
    for (const Answer answer : {Answer::Yes, Answer::No}) {
        prompt.asked.clear();
        // The first Yes tries to connect, which fails because connectSucceeds is false. The second
        // answer decides whether integration is turned off: Yes gives 0, No keeps 1.
        prompt.answers = {Answer::Yes, answer};
        auto dialog = open();
        click(*dialog, 241);
        ASSERT_EQ(prompt.asked.size(), 2);
        EXPECT_EQ(prompt.asked[1], QStringLiteral("Unable to connect to the scoring server 127.0.0.9. "
                                                  "Would you like to turn off scoring server integration ?"));
        EXPECT_EQ(prefs.ssIntegration, answer == Answer::Yes ? 0 : 1);
    }
}

TEST_F(ReadConfigTest, UnreadableFileChangesNothing)
{
    chosenFile = dir.filePath(QStringLiteral("missing.ssc"));
    auto dialog = open();
    click(*dialog, 241);
    ASSERT_EQ(prompt.asked.size(), 1);
    // An unopenable file gives one message beginning with the path and "because", and no
    // preference changes.
    EXPECT_TRUE(prompt.asked[0].startsWith(QStringLiteral("Unable to open file %1 because ").arg(chosenFile)));
    EXPECT_EQ(prefs.autonomousTimeLimit, 20);
    EXPECT_EQ(prefs.ssIntegration, 1);

    chosenFile.clear(); // chooser cancelled
    prompt.asked.clear();
    click(*dialog, 241);
    EXPECT_TRUE(prompt.asked.isEmpty());
}

TEST_F(ReadConfigTest, TheDialogSaysWhatWasLoadedOrWhyNot)
{
    struct Case {
        const char* what;
        QByteArray file;
        std::deque<Answer> answers;
        bool connectSucceeds;
        QString report;   // the dialog's line after Read Config
        int questions;    // integrate, then turn off
        int teleopAfter;  // the tele-operated length in the preferences afterwards
    };
    const Case cases[] = {
        {"the whole block, integration declined",
         "AutonomousPeriod: 45\r\nTeleopPeriod 150\r\nEndOfMatchWarning 0\r\nPauseBetweenPeriods 0\r\n"
         "Password   field pass  \r\nIPAddr 127.0.0.9\r\nMessageKey 7, 9\r\nFTPport 2121\r\nMessagePort 5005\r\n"
         "EndConfig\r\n",
         {Answer::No}, false,
         QStringLiteral("Loaded from field.ssc: server 127.0.0.9, file port 2121, message port 5005, keys 7 and 9, "
                        "autonomous 0:45, tele-operated 2:30, no end-of-match warning, no pause between periods, "
                        "a new password. Scoring server integration is off."),
         1, 150},
        {"stopped by an unknown line, the login refused",
         "IPAddr 127.0.0.9\r\nFTPport 2121\r\nColour red\r\nTeleopPeriod 99\r\n", {Answer::Yes, Answer::No}, false,
         QStringLiteral("Loaded from field.ssc: server 127.0.0.9, file port 2121, message port 0, keys 0 and 0, "
                        "autonomous 0:20, tele-operated 1:40, end-of-match warning 0:15, pause between periods. "
                        "Reading stopped: line 3 (\"Colour red\") is not a configuration line; the lines before it "
                        "were used. Not connected: login refused by the scoring server for user scorer."),
         2, 100},
        {"no server in the file, connected all the same is impossible",
         "AutonomousPeriod 45\r\n", {Answer::No}, false,
         QStringLiteral("Loaded from field.ssc: file port 8721, message port 0, keys 0 and 0, autonomous 0:45, "
                        "tele-operated 1:40, end-of-match warning 0:15, pause between periods. The file names no "
                        "scoring server address. Scoring server integration is off."),
         1, 100},
        {"connected", "IPAddr 127.0.0.9\r\nEndConfig\r\n", {Answer::Yes}, true,
         QStringLiteral("Loaded from field.ssc: server 127.0.0.9, file port 8721, message port 0, keys 0 and 0, "
                        "autonomous 0:20, tele-operated 1:40, end-of-match warning 0:15, pause between periods. "
                        "Connected."),
         1, 100},
        {"not a configuration file", "\"Match\",\"Red Team 1\"\r\n\"1\",\"4242\"\r\n", {}, false,
         QStringLiteral("Nothing loaded from field.ssc: line 1 (\"\"Match\",\"Red Team 1\"\") is not a "
                        "configuration line."),
         0, 100},
        {"empty", "", {}, false, QStringLiteral("Nothing loaded from field.ssc: the file is empty."), 0, 100},
    };
    // The reason appended to the report when the connect fails, as in the second case.
    hooks.failureReason = [] { return QStringLiteral("login refused by the scoring server for user scorer"); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Read Config writes the tele-operated length, so it is reset in both prefs and settings
        // before every case.
        prefs.teleopTimeLimit = settings.teleopSeconds = 100;
        prefs.ssIntegration = 1;
        QFile file(chosenFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.file);
        file.close();
        prompt.asked.clear();
        prompt.answers = c.answers;
        connectSucceeds = c.connectSucceeds;
        auto dialog = open();
        // The report label is found by object name and stays hidden until Read Config runs.
        auto* report = dialog->findChild<QLabel*>(QStringLiteral("readConfigReport"));
        ASSERT_NE(report, nullptr);
        EXPECT_FALSE(report->isVisible()) << "nothing to say before Read Config";
        click(*dialog, 241);
        EXPECT_EQ(report->text(), c.report);
        EXPECT_TRUE(report->isVisible());
        EXPECT_EQ(prefs.teleopTimeLimit, c.teleopAfter);
        if (c.questions == 0) {
            // Nothing loaded: the operator is told so, and nothing is asked or changed.
            EXPECT_EQ(prompt.asked, QStringList{c.report});
            EXPECT_EQ(prefs.ssIntegration, 1);
        } else {
            EXPECT_EQ(prompt.asked.size(), c.questions) << prompt.asked.join('|').toStdString();
        }
    }
}

TEST(ConfigurationFilterTest, FilterTextBecomesNameFilters)
{
    // The "description|pattern|...||" text becomes one filter per description, and "*.*" becomes
    // "*".
    EXPECT_EQ(CConfiguration::NameFilters(
                  QStringLiteral("Scoring Server Configuration (*.ssc)|*.ssc|All Files (*.*)|*.*||")),
              (QStringList{QStringLiteral("Scoring Server Configuration (*.ssc)"),
                           QStringLiteral("All Files (*)")}));
}

TEST(AboutDlgTest, ShowsVersionTextsAndTheProjectDocuments)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("build/bin"));
    QFile licence(dir.filePath(QStringLiteral("LICENSE")));
    ASSERT_TRUE(licence.open(QIODevice::WriteOnly));
    licence.close();

    // Given the path build/bin, the dialog links the LICENSE file two levels up, at the temporary
    // directory's root.
    CAboutDlg about(nullptr, dir.filePath(QStringLiteral("build/bin")));
    EXPECT_EQ(about.windowTitle(), QStringLiteral("About TervoFCS"));
    EXPECT_EQ(qobject_cast<QLabel*>(about.control(181))->text(),
              VersionResource::value(QStringLiteral("FileDescription")));
    EXPECT_EQ(qobject_cast<QLabel*>(about.control(182))->text(),
              VersionResource::value(QStringLiteral("FileVersion")));
    EXPECT_EQ(qobject_cast<QLabel*>(about.control(183))->text(),
              VersionResource::value(QStringLiteral("LegalCopyright")));

    auto* link = qobject_cast<CHyperlinkStatic*>(about.control(188));
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->target(), QFileInfo(licence).absoluteFilePath());
    QStringList opened;
    // The opener replaces the real open, so the click only records the target.
    about.setOpener([&opened](const QString& target) { opened << target; });
    about.show();
    // Clicked 3 pixels from the left edge, halfway down, so the click lands on the link's text.
    QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(3, link->height() / 2));
    EXPECT_EQ(opened, QStringList{QFileInfo(licence).absoluteFilePath()});

    QTest::mouseClick(about.control(1), Qt::LeftButton);
    EXPECT_EQ(about.result(), QDialog::Accepted);
}

}
