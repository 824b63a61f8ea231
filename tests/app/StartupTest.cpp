/*
 * Checks the field control station's start-up and shutdown at two levels: an application object
 * built on a fake clock, settings, sound and prompt, and the built program run as a child process
 * under a temporary HOME. The in-process tests build the application from a Platform bundle, call
 * Initialise with an argument list, read its preferences, debug log and sound calls, and then call
 * Shutdown to see what is written back. The settings tests use the real file-backed store to check
 * how a shared preferences file is merged, how an unreadable one is kept, and how it is restricted
 * to its owner. The process tests judge the program only by its exit status, its standard error
 * and the files it leaves under HOME, and they end runs with SIGTERM or SIGKILL.
 */
#include "tests/support/FakeClock.h"
#include "tests/support/MemorySettingsStore.h"
#include "tests/support/RealProgram.h"
#include "tests/support/RecordingSound.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TempDir.h"

#include "fcs/app/CommandLine.h"
#include "fcs/app/TervoFCSApp.h"
#include "fcs/joystick/JoystickMgr.h"
#include "platform/QtSettingsStore.h"
#include "tests/support/VirtualJoystickRig.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSettings>
#include <QThread>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <csignal>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The hour is written in twelve-hour form with two digits, so 14:05:09 gives 02 and 00:01:02 gives
// 12, while minutes and seconds pass through unchanged. An empty host name falls back to TERVOFCS.
TEST(Startup, IdentityIsHostUnderscoreTwelveHourTime)
{
    EXPECT_EQ(CTervoFCSApp::BuildIdentity("FIELD1", QTime(14, 5, 9)), QStringLiteral("FIELD1_020509"));
    EXPECT_EQ(CTervoFCSApp::BuildIdentity("FIELD1", QTime(0, 1, 2)), QStringLiteral("FIELD1_120102"));
    EXPECT_EQ(CTervoFCSApp::BuildIdentity("", QTime(12, 0, 0)), QStringLiteral("TERVOFCS_120000"));
}

TEST(Startup, FakeNxtInAnyCaseWithOrWithoutPrefix)
{
    struct Case {
        QStringList args;
        bool fake;
    };
    // Each case is a whole argument list. A match needs the word on its own, in any letter case,
    // with an optional leading slash or dash, so a longer word or a shorter prefix does not count.
    const Case cases[] = {
        {{"tervofcs", "FakeNXT"}, true},   {{"tervofcs", "fakenxt"}, true},
        {{"tervofcs", "/FAKENXT"}, true},  {{"tervofcs", "-FakeNxt"}, true},
        {{"tervofcs", "FakeNXT2"}, false}, {{"tervofcs", "Fake"}, false},
        {{"tervofcs"}, false},             {{"FakeNXT"}, false}, // the program name is no parameter
    };
    for (const Case& c : cases)
        EXPECT_EQ(CommandLine::Parse(c.args).fakeNxt, c.fake) << c.args.join(' ').toStdString();
    // The option's value is the argument that follows it.
    EXPECT_EQ(CommandLine::Parse({"tervofcs", "--matches", "a.csv"}).matchesFile, QStringLiteral("a.csv"));
}

// Gtest builds this fixture anew for each test, so every test gets fresh fakes. What the
// application saves can be read straight from the in-memory store.
struct AppFixture : ::testing::Test {
    TempFolders temp;
    FakeClock clock;
    FixedWallClock wall;
    MemorySettingsStore store;
    RecordingSound sound;
    ScriptedPrompt prompt;

    // Tests that seed the store do so before calling this, so start-up sees the seeded values.
    std::unique_ptr<CTervoFCSApp> makeApp()
    {
        return std::make_unique<CTervoFCSApp>(
            CTervoFCSApp::Platform{clock, wall, store, sound, prompt, temp.folders(), "FIELD1"});
    }
};

TEST_F(AppFixture, StartupOpensTheDebugLogAndShutdownSavesPreferences)
{
    auto app = makeApp();
    ASSERT_TRUE(app->Initialise({"tervofcs", "fakenxt"}));
    EXPECT_EQ(app->fcsIdentity(), QStringLiteral("FIELD1_020509"));
    EXPECT_TRUE(app->fakeModuleMode());
    EXPECT_TRUE(app->debugLog().isOpen());
    // The log file's name is built from the wall clock's reading, down to the second.
    EXPECT_TRUE(app->debugLog().filePath().endsWith("documents/Tervana FCS/DebugLog/2026-Dec-11-14-05-09.log"));
    app->Shutdown();
    EXPECT_EQ(store.readInt("Preferences", "Debug Fake Messaging", -1), 1);
    EXPECT_EQ(store.readInt("Preferences", "Version Major", -1), 3);
    // Keys in the flat map carry their group as a prefix, so only keys under the Preferences group
    // are counted.
    int preferencesWritten = 0;
    for (auto it = store.values.cbegin(); it != store.values.cend(); ++it)
        preferencesWritten += it.key().startsWith(QStringLiteral("Preferences/")) ? 1 : 0;
    EXPECT_EQ(preferencesWritten, 26); // the 24 of before, "Scoring Password" and "Upload Telemetry"
}

TEST_F(AppFixture, TheStationIdentityDoesNotGiveThePasswordAway)
{
    auto app = makeApp();
    ASSERT_TRUE(app->Initialise({"tervofcs"}));
    const QString password = app->prefs().password;
    // The password is created at the first start, because the store begins without one.
    EXPECT_EQ(password.size(), 10);
    EXPECT_FALSE(app->fcsIdentity().contains(password));
    // Nor any of its time digits: the password is not made from the time.
    for (const QString& time : {QStringLiteral("140509"), QStringLiteral("020509")})
        EXPECT_FALSE(password.contains(time));
    app->Shutdown();
    // The password is read back after Shutdown, which writes the preferences to the store.
    EXPECT_EQ(store.readString("Preferences", "Password", {}), password) << "saved at the first exit";
}

// 5000 seconds is over the largest allowed value of 3599, so start-up uses 3599 and writes one log
// line that names both values.
TEST_F(AppFixture, ALengthBeyondTheDialogIsClampedAndLogged)
{
    store.writeInt("Preferences", "Teleop Time Limit", 5000);
    auto app = makeApp();
    ASSERT_TRUE(app->Initialise({"tervofcs"}));
    EXPECT_EQ(app->prefs().teleopTimeLimit, 3599);
    // Flushing first makes buffered lines reach the file before it is read.
    app->debugLog().Flush();
    QFile file(app->debugLog().filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_EQ(text.count("Teleop Time Limit 5000 s is outside 0 to 3599 s; the match uses 3599 s"), 1)
        << text.toStdString();
    // The autonomous limit was in range, so no line may name it.
    EXPECT_FALSE(text.contains("Autonomous Time Limit")) << "only the one that was clamped";
}

TEST_F(AppFixture, SoundCuesComeFromTheProgramsSoundFolder)
{
    auto app = makeApp();
    app->Initialise({"tervofcs"});
    app->PlaySoundCue(105);
    // Cue 105 is expected to resolve to CHARGE.wav in the program folder's sound directory. The
    // negative cue plays nothing, so exactly one path is recorded.
    app->PlaySoundCue(-1);
    ASSERT_EQ(sound.played.size(), 1);
    EXPECT_EQ(sound.played[0], temp.dir.filePath("program/sound/CHARGE.wav"));
}

TEST_F(AppFixture, UnusableFrequencyIsLoggedOnce)
{
    store.writeInt("Preferences", "Joystick Frequency", 0);
    auto app = makeApp();
    app->Initialise({"tervofcs"});
    // With a frequency of 0 no period can be derived. The 33 ms expected here equals 1000 / 30 in
    // integer arithmetic, and 30 is the default frequency that the other tests expect.
    EXPECT_EQ(app->prefs().timerPeriodMs(), 33);
    app->Shutdown();
    app->debugLog().Flush();
    QFile file(app->debugLog().filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().count("Joystick Frequency 0 is outside 1 to 1000"), 1);
    // The unusable stored value stays as it was through Shutdown. The message appears once,
    // although both start-up and shutdown have run.
    EXPECT_EQ(store.readInt("Preferences", "Joystick Frequency", -1), 0);
}

// The real store with a file that cannot be read: one message that names the
// file and says what to do, a debug-log line, and the file as it was.
// The program's own preferences file in a temporary folder, on the fake platform.
struct SettingsFileRun {
    // These are the fake parts for runs that use the real QtSettingsStore. No store is held here,
    // so each test opens its own on path.
    TempFolders temp;
    FakeClock clock;
    FixedWallClock wall;
    RecordingSound sound;
    ScriptedPrompt prompt;
    const QString path = temp.dir.filePath("tervofcs.ini");

    void write(const QByteArray& bytes) const
    {
        QFile file(path);
        // ASSERT_TRUE in a void helper returns only from the helper, so callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE to stop the test as well.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
};

// TervoDbLg changes a setting while tervofcs runs: tervofcs's exit writes
// back only what it changed itself, whether or not the file held the
// setting when tervofcs started, and still fills in what the file lacks.
TEST(StartupSettings, ASettingChangedElsewhereDuringTheRunSurvivesTheExit)
{
    struct Case {
        const char* name;
        QByteArray atStart; // the file when tervofcs starts; empty: no file
    };
    const Case cases[] = {
        {"no file at start", {}},
        {"file without the setting", "[Preferences]\r\nError color=255\r\n"},
        {"file with the setting", "[Preferences]\r\nJoystick Frequency=30\r\nJoystick Reply Required=0\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new folder, clock and file, so no case sees another case's preferences.
        SettingsFileRun run;
        const QString& path = run.path;
        // Empty bytes mean no file exists, so start-up begins from the defaults.
        if (!c.atStart.isEmpty()) {
            ASSERT_NO_FATAL_FAILURE(run.write(c.atStart));
        }
        QtSettingsStore settings(path);
        CTervoFCSApp app({run.clock, run.wall, settings, run.sound, run.prompt, run.temp.folders(), "FIELD1"});
        ASSERT_TRUE(app.Initialise({"tervofcs"}));
        // Every case starts at 30, whether from the default or from the file.
        ASSERT_EQ(app.prefs().joystickFrequency, 30);
        {
            // TervoDbLg's own store on the same file, saved while tervofcs runs.
            QtSettingsStore debugSettings(path);
            // This second store on the same path stands for the other program. Its sync puts both
            // values on disk while the application still holds the values it read earlier.
            debugSettings.writeInt("Preferences", "Joystick Frequency", 50);
            debugSettings.writeInt("Preferences", "Joystick Reply Required", 1);
            debugSettings.sync();
        }
        // This is the only setting the application itself changes, so Shutdown must write it back
        // and leave the two outside changes as they are.
        app.prefs().autonomousTimeLimit = 45; // changed by tervofcs itself
        app.Shutdown();

        // A new store reads the file exactly as Shutdown left it.
        const QtSettingsStore after(path);
        EXPECT_EQ(after.readInt("Preferences", "Joystick Frequency", -1), 50);
        EXPECT_EQ(after.readInt("Preferences", "Joystick Reply Required", -1), 1);
        EXPECT_EQ(after.readInt("Preferences", "Autonomous Time Limit", -1), 45);
        // 120 is expected for a setting that none of the starting files holds.
        EXPECT_EQ(after.readInt("Preferences", "Teleop Time Limit", -1), 120) << "what the file lacked is filled in";
        EXPECT_EQ(after.readString("Preferences", "Password", {}), app.prefs().password);
    }
}

TEST(StartupSettings, UnreadablePreferencesAreReportedOnceAndKept)
{
    TempFolders temp;
    FakeClock clock;
    FixedWallClock wall;
    RecordingSound sound;
    ScriptedPrompt prompt;
    const QString path = temp.dir.filePath("tervofcs.ini");
    const QByteArray broken = "[Preferences]\nPassword=field,2026\nJoystick Frequency 50\n";
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(broken);
    }
    QtSettingsStore settings(path);
    CTervoFCSApp app({clock, wall, settings, sound, prompt, temp.folders(), "FIELD1"});
    ASSERT_TRUE(app.Initialise({"tervofcs"}));
    // Exactly one prompt appears at start-up. The count is checked again after Shutdown to show
    // that saving asks nothing more.
    ASSERT_EQ(prompt.asked.size(), 1);
    EXPECT_TRUE(prompt.asked[0].contains(path)) << prompt.asked[0].toStdString();
    EXPECT_TRUE(prompt.asked[0].contains("line 3")) << prompt.asked[0].toStdString();
    EXPECT_TRUE(prompt.asked[0].contains("Correct or remove the file")) << prompt.asked[0].toStdString();
    EXPECT_EQ(app.prefs().joystickFrequency, 30) << "defaults for this run";
    // A changed password would have to be written if saving went ahead. The byte-for-byte
    // comparison below shows that nothing was written.
    app.prefs().password = QStringLiteral("changed");
    app.Shutdown();
    EXPECT_EQ(prompt.asked.size(), 1) << "said once";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), broken);
    app.debugLog().Flush();
    QFile log(app.debugLog().filePath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    EXPECT_TRUE(text.contains("cannot be read: line 3")) << text.toStdString();
    EXPECT_TRUE(text.contains("Preferences not saved")) << text.toStdString();
}

TEST(StartupSettings, APreferencesFileOpenToOthersIsTightenedWithOneLogLine)
{
    SettingsFileRun run;
    // This structured binding takes the aggregate's six members in declaration order, so each name
    // matches its SettingsFileRun field.
    auto& [temp, clock, wall, sound, prompt, path] = run;
    ASSERT_NO_FATAL_FAILURE(run.write("[Preferences]\nPassword=demo\n"));
    // Owner read-write plus group and other read is mode 0644, the text the log line is expected
    // to quote.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                    | QFileDevice::ReadOther);
    QtSettingsStore settings(path);
    CTervoFCSApp app({clock, wall, settings, sound, prompt, temp.folders(), "FIELD1"});
    ASSERT_TRUE(app.Initialise({"tervofcs"}));
    EXPECT_TRUE(prompt.asked.isEmpty());
    // Start-up is expected to clear the group and other read bits without asking anything.
    EXPECT_EQ(QFile::permissions(path) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
    app.debugLog().Flush();
    QFile log(app.debugLog().filePath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(log.readAll().count("could be read by others (mode 0644)"), 1);
}

TEST(StartupSettings, ControllerMappingsBesideThePreferencesAreReadBeforeTheFirstScan)
{
    TempFolders temp;
    FakeClock clock;
    FixedWallClock wall;
    RecordingSound sound;
    ScriptedPrompt prompt;
    VirtualJoystickRig rig;
    // The rig supplies the virtual joystick, and nothing below can run without it.
    ASSERT_TRUE(rig.ok());
    VirtualStickModel pad;
    pad.product = 0x0370;
    pad.name = "Field Pad";
    // A negative result from plug fails the test.
    ASSERT_GE(rig.plug(pad), 0);
    char guid[33];
    // SDL writes a GUID as 32 hex characters plus a terminating zero, hence 33 bytes. Device 0 is
    // the pad just plugged.
    SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(0), guid, sizeof guid);
    {
        QFile file(temp.dir.filePath("gamecontrollerdb.txt"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // This is one mapping line in SDL's game-controller format: the GUID, a name, then the
        // button and axis bindings. It goes in the file beside tervofcs.ini.
        file.write(QByteArray(guid) + ",Field Pad Mapping,a:b0,b:b1,leftx:a0,lefty:a1,rightx:a2,righty:a3,\n");
    }
    QtSettingsStore settings(temp.dir.filePath("tervofcs.ini"));
    CTervoFCSApp app({clock, wall, settings, sound, prompt, temp.folders(), "FIELD1"});
    ASSERT_TRUE(app.Initialise({"tervofcs"}));
    // Enumerate is the first scan, so the mapping name can only be found if Initialise already
    // loaded the file.
    app.joystickManager()->Enumerate();
    EXPECT_EQ(app.joystickManager()->GetMappingName(0), QStringLiteral("Field Pad Mapping"));
    app.debugLog().Flush();
    QFile log(app.debugLog().filePath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(log.readAll().count("Controller mappings: 1 read from "), 1);
}

TEST(SettingsFile, CorruptFileGivesDefaults)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("tervofcs.ini");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The content has an unclosed section header, control bytes and a stray quote. The store must
    // still answer with the caller's default.
    file.write("[Preferences\n\x01\x02\xff=\n\"Joystick Frequency=5");
    file.close();
    QtSettingsStore store(path);
    EXPECT_EQ(store.readInt("Preferences", "Joystick Frequency", 30), 30);
}

TEST(SettingsFile, OwnerOnlyAfterSave)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("tervofcs.ini");
    QtSettingsStore store(path);
    store.writeString("Preferences", "Password", "123456");
    store.sync();
    // After sync no group or other read bit remains on the file.
    EXPECT_EQ(QFile::permissions(path) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
}

// The real program under a fresh HOME, ended with SIGTERM as an operator's
// session manager would: the preferences and the start-up log are left behind.
TEST(ProgramRun, SigtermSavesDefaultPreferencesAndLeavesTheStartupLog)
{
    // If the program is not built, the test is skipped instead of failed.
    const QString bin = qEnvironmentVariable("TERVANA_BIN_DIR");
    const QString program = bin + "/tervofcs";
    if (!QFile::exists(program))
        GTEST_SKIP() << "tervofcs not built at " << program.toStdString();
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Pointing HOME at the temporary folder and removing the XDG overrides puts the config and
    // document paths under it, and the checks below rely on that.
    env.insert("HOME", home.path());
    env.remove("XDG_CONFIG_HOME");
    env.remove("XDG_DATA_HOME");
    env.remove("XDG_DOCUMENTS_DIR");
    // The offscreen Qt platform and the dummy SDL audio driver let the program run without a
    // display or a sound device.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("SDL_AUDIODRIVER", "dummy");
    env.insert("TERVANA_NO_STARTUP_DIALOGS", "1");
    QProcess process;
    process.setProcessEnvironment(env);
    // Discovery on a loopback address of its own, never on the machine's interfaces.
    process.start(program, {"--field-listen", "127.0.0.8", "--field-request", "127.0.0.8"});
    // The polling loop that follows allows 600 rounds of 50 ms for the log to appear.
    ASSERT_TRUE(process.waitForStarted(10000));
    // Wait until the start-up log exists, then end the run.
    const QString logDir = home.filePath("Documents/Tervana FCS/DebugLog");
    // A loaded machine (a parallel build, the sanitizers) may take many seconds to start a Qt program.
    for (int i = 0; i < 600 && QDir(logDir).entryList({"*.log"}).isEmpty(); ++i)
        QThread::msleep(50);
    ASSERT_FALSE(QDir(logDir).entryList({"*.log"}).isEmpty()) << "no start-up log within 30 s";
    QThread::msleep(300);
    ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
    // QProcess reports a run ended by the signal's default action as CrashExit, so NormalExit with
    // code 0 shows that the program handled SIGTERM itself.
    ASSERT_TRUE(process.waitForFinished(10000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);

    // The preferences are written under HOME in .config/VANTO and are read here in INI format.
    QSettings settings(home.filePath(".config/VANTO/tervofcs.ini"), QSettings::IniFormat);
    settings.beginGroup("Preferences");
    // The program is expected to write 26 keys, the same count the in-process shutdown test
    // expects.
    EXPECT_EQ(settings.childKeys().size(), 26);
    EXPECT_EQ(settings.value("Scoring Password", QStringLiteral("unset")).toString(), QString()) << "empty: the Password serves";
    EXPECT_EQ(settings.value("Username").toString(), QStringLiteral("JRVScoring"));
    const QString password = settings.value("Password").toString();
    EXPECT_EQ(password.size(), 10) << password.toStdString();
    // The password is ten characters taken from the digits 2 to 9 and the capital letters other
    // than I, L and O.
    EXPECT_TRUE(QRegularExpression("^[2-9A-HJKMNP-Z]{10}$").match(password).hasMatch()) << password.toStdString();
    EXPECT_EQ(settings.value("Joystick Frequency").toInt(), 30);
    EXPECT_EQ(settings.value("Error color").toInt(), 3947775);

    // Exactly one run took place, so exactly one start-up log is expected.
    const QStringList logs = QDir(logDir).entryList({"*.log"});
    ASSERT_EQ(logs.size(), 1);
    QFile log(logDir + '/' + logs[0]);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().startsWith("LOG START on"));
}

// The real program under a HOME of its own, on loopback addresses that no
// other test uses.
class RealProgram : public ::testing::Test {
protected:
    // GTEST_SKIP in SetUp also skips the test body when the program is not built.
    void SetUp() override
    {
        program = ::RealProgram::Path();
        if (!QFile::exists(program))
            GTEST_SKIP() << "tervofcs not built at " << program.toStdString();
    }
    // Any child still running is killed and reaped, so a failed assertion leaves no process
    // behind.
    void TearDown() override
    {
        for (auto& process : processes)
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(5000);
            }
    }
    QProcessEnvironment environment(const QTemporaryDir& home) const { return ::RealProgram::Environment(home.path()); }
    QProcess& start(const QProcessEnvironment& env, const QStringList& arguments)
    {
        // Processes are held by unique_ptr so that the references returned by start stay valid
        // when the vector grows.
        processes.push_back(std::make_unique<QProcess>());
        QProcess& process = *processes.back();
        process.setProcessEnvironment(env);
        process.start(program, arguments);
        // EXPECT is used because a helper that returns a reference cannot use ASSERT, which needs
        // a void return.
        EXPECT_TRUE(process.waitForStarted(10000));
        return process;
    }
    // Until the run's start-up debug log exists: start-up got past its checks.
    static bool waitForLog(const QTemporaryDir& home, QProcess& process)
    {
        const QString logDir = home.filePath("Documents/Tervana FCS/DebugLog");
        // The loop stops early if the process exits, so a run that fails its start-up checks
        // returns false at once instead of after 30 s.
        for (int i = 0; i < 600 && process.state() == QProcess::Running; ++i) {
            if (!QDir(logDir).entryList({"*.log"}).isEmpty())
                return true;
            QThread::msleep(50);
        }
        return false;
    }
    // The same loopback address is used for listening and for requests, which gives each test a
    // field of its own.
    static QStringList field(const char* address) { return {"--field-listen", address, "--field-request", address}; }
    // The run is expected to end cleanly with code 0 within 10 s.
    static void stop(QProcess& process)
    {
        ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
        EXPECT_TRUE(process.waitForFinished(10000));
        EXPECT_EQ(process.exitCode(), 0);
    }

    QString program;
    std::vector<std::unique_ptr<QProcess>> processes;
};

TEST_F(RealProgram, OneCopyPerUserAndField)
{
    QTemporaryDir home;
    QProcess& first = start(environment(home), field("127.0.0.21"));
    ASSERT_TRUE(waitForLog(home, first)) << first.readAllStandardError().toStdString();

    // The same field: refused at once, the running one named.
    QTemporaryDir otherHome;
    // A different HOME means only the field address can make the two runs clash. Exit code 3 and
    // the first run's process id in standard error are expected.
    QProcess& second = start(environment(otherHome), field("127.0.0.21"));
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 3);
    const QString said = QString::fromLocal8Bit(second.readAllStandardError());
    EXPECT_TRUE(said.contains(QStringLiteral("already running for this field (process %1)").arg(first.processId())))
        << said.toStdString();
    // Nothing exists under the second HOME, which shows the refusal came before any file was
    // written.
    EXPECT_FALSE(QFileInfo::exists(otherHome.filePath(".config/VANTO/tervofcs.ini"))) << "it touched nothing";
    EXPECT_FALSE(QFileInfo::exists(otherHome.filePath("Documents/Tervana FCS")));

    // Another field runs beside it.
    QTemporaryDir thirdHome;
    // A different address is expected to start normally beside the first run.
    QProcess& third = start(environment(thirdHome), field("127.0.0.22"));
    ASSERT_TRUE(waitForLog(thirdHome, third)) << third.readAllStandardError().toStdString();
    stop(third);

    // A killed holder leaves no lock behind.
    ::kill(static_cast<pid_t>(first.processId()), SIGKILL);
    // SIGKILL gives the holder no chance to clean up, yet a new run on the same field must still
    // start.
    ASSERT_TRUE(first.waitForFinished(10000));
    QProcess& again = start(environment(otherHome), field("127.0.0.21"));
    ASSERT_TRUE(waitForLog(otherHome, again)) << again.readAllStandardError().toStdString();
    stop(again);
}

TEST_F(RealProgram, NoDisplayIsOneLineAndStatusOne)
{
    struct Case {
        const char* what;
        QStringList set; // NAME=VALUE
        QStringList arguments;
        const char* says;
    };
    // A DISPLAY that names a server that is not there is expected to give a different message from
    // having no DISPLAY at all. A -platform argument takes precedence over the environment
    // variable.
    const Case cases[] = {
        {"no DISPLAY", {}, {}, "DISPLAY is not set"},
        {"X asked for, none there", {"QT_QPA_PLATFORM=xcb"}, {}, "DISPLAY is not set"},
        {"a display that does not answer", {"DISPLAY=:87"}, {}, "does not answer"},
        {"-platform xcb", {"DISPLAY=:87", "QT_QPA_PLATFORM=offscreen"}, {"-platform", "xcb"}, "does not answer"},
    };
    for (const Case& c : cases) {
        QTemporaryDir home;
        QProcessEnvironment env = environment(home);
        // Every display variable is cleared first, so each case sets up only what it lists.
        for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            env.remove(name);
        // section splits at the first '=': the name comes before it, and everything after it,
        // including any later '=', is the value.
        for (const QString& assignment : c.set)
            env.insert(assignment.section('=', 0, 0), assignment.section('=', 1));
        QProcess& process = start(env, c.arguments + field("127.0.0.23"));
        ASSERT_TRUE(process.waitForFinished(10000)) << c.what;
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << c.what << ": no abort";
        EXPECT_EQ(process.exitCode(), 1) << c.what;
        const QString said = QString::fromLocal8Bit(process.readAllStandardError());
        // Exactly one newline means the whole report is a single line.
        EXPECT_EQ(said.count('\n'), 1) << c.what << ": " << said.toStdString();
        EXPECT_TRUE(said.contains(QLatin1String(c.says))) << c.what << ": " << said.toStdString();
        EXPECT_TRUE(said.contains("QT_QPA_PLATFORM=offscreen")) << c.what << ": " << said.toStdString();
    }
}

TEST_F(RealProgram, AnOptionWithoutItsValueIsRefusedByName)
{
    struct Case {
        QStringList arguments;
        const char* says;
    };
    // An option followed by another option, or given an empty value after '=', is treated as
    // missing its value.
    const Case cases[] = {
        {{"--matches"}, "--matches needs a value"},
        {{"--matches="}, "--matches needs a value"},
        {{"--matches", "--field-listen", "127.0.0.24"}, "--matches needs a value"},
        {{"--field-listen"}, "--field-listen needs a value"},
        {{"--module-http-port"}, "--module-http-port needs a value"},
        {{"--module-http-port", "web"}, "\"web\" is not a port"},
        {{"--field-request", "robot"}, "\"robot\" is not an IPv4 address"},
    };
    for (const Case& c : cases) {
        QTemporaryDir home;
        // Refused before the display is even looked at.
        QProcessEnvironment env = environment(home);
        env.remove("QT_QPA_PLATFORM");
        env.remove("DISPLAY");
        QProcess& process = start(env, c.arguments);
        const std::string what = c.arguments.join(' ').toStdString();
        ASSERT_TRUE(process.waitForFinished(10000)) << what;
        // Exit code 2 marks a bad option, distinct from 1 for a missing display.
        EXPECT_EQ(process.exitCode(), 2) << what;
        const QString said = QString::fromLocal8Bit(process.readAllStandardError());
        EXPECT_TRUE(said.contains(QLatin1String(c.says))) << what << ": " << said.toStdString();
        // The Documents folder was never created, so the refusal came before anything was written.
        EXPECT_FALSE(QFileInfo::exists(home.filePath("Documents/Tervana FCS"))) << what;
    }
}

// Serves one FTP login on the listening socket and refuses it (530, which
// the program does not try again), then waits until the client hung up.
// Empty when that happened within limitMs, else what did not.
std::string RefuseOneFtpLogin(int listener, int limitMs)
{
    // The wait for a connection lasts up to limitMs. A timeout or an error both end with a
    // message.
    pollfd waiting{listener, POLLIN, 0};
    if (::poll(&waiting, 1, limitMs) != 1)
        return "no login came";
    const int peer = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (peer < 0)
        return "accept failed";
    // The scope guard closes the accepted socket on every return path.
    const auto closePeer = qScopeGuard([peer] { ::close(peer); });
    // MSG_NOSIGNAL stops a send to a client that has already closed from raising SIGPIPE in the
    // test process.
    const auto say = [peer](const char* line) { ::send(peer, line, std::strlen(line), MSG_NOSIGNAL); };
    say("220 Refusing everyone\r\n");
    QByteArray heard;
    bool refusedOnce = false;
    QElapsedTimer t;
    t.start();
    // limitMs bounds the conversation again after accept, so the whole call can take about twice
    // limitMs.
    while (t.elapsed() < limitMs) {
        pollfd in{peer, POLLIN, 0};
        // Polls of 200 ms let the elapsed time be checked between reads.
        if (::poll(&in, 1, 200) != 1)
            continue;
        char bytes[512];
        const ssize_t n = ::recv(peer, bytes, sizeof bytes, 0);
        // recv returns 0 when the client closes. That counts as success only if a refusal was sent
        // first.
        if (n <= 0)
            return refusedOnce ? std::string() : "the client hung up before it logged in";
        heard.append(bytes, n);
        // Each complete line is handled here. A partial line stays in heard until the rest of it
        // arrives.
        while (heard.contains('\n')) {
            // Trimming drops the CR, and upper-casing makes commands match in any case.
            const QByteArray line = heard.left(heard.indexOf('\n')).trimmed().toUpper();
            heard.remove(0, heard.indexOf('\n') + 1);
            // Both USER and PASS are refused, so the client fails at whichever of the two it
            // sends.
            if (line.startsWith("USER") || line.startsWith("PASS")) {
                say("530 Login incorrect.\r\n");
                refusedOnce = true;
            } else if (line.startsWith("QUIT")) {
                say("221 Bye.\r\n");
            } else {
                say("530 Please login with USER and PASS.\r\n");
            }
        }
    }
    return "the client did not hang up";
}

// SIGTERM while the start-up question about the scoring server is open ends
// the program as closing it would: nothing lost, integration left as it was.
TEST_F(RealProgram, SigtermWhileAStartupQuestionIsOpen)
{
    QTemporaryDir home;
    // An FTP server on loopback that refuses every login: the program's
    // start-up login ends there, seen from here, and the question follows.
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    quint16 port = 0;
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        // The zero port in the address lets the kernel choose a free port, and getsockname then
        // reads which one it chose.
        ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), size), 0);
        ASSERT_EQ(::listen(listener, 4), 0);
        ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size), 0);
        port = ntohs(address.sin_port);
    }
    const auto closeListener = qScopeGuard([listener] { ::close(listener); });
    // The preferences file is written before start, so the program reads integration switched on
    // and finds this local server on both of its ports.
    ASSERT_TRUE(QDir().mkpath(home.filePath(".config/VANTO")));
    {
        QFile file(home.filePath(".config/VANTO/tervofcs.ini"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("[Preferences]\nPassword=demo\nSS Integration=1\nSS IPAddr=127.0.0.1\n"
                                  "SS FtpPort=%1\nSS MsgPort=%1\n")
                       .arg(port)
                       .toLatin1());
    }
    // The program runs on a loopback field address that no other test uses.
    QProcess& process = start(environment(home), field("127.0.0.25"));
    // Once the program catches SIGTERM (a slow sanitizer build takes a while),
    // the refused connection is quick; the question then waits for an answer.
    const QString status = QStringLiteral("/proc/%1/status").arg(process.processId());
    // SigCgt is a hex mask of caught signals in which signal n is bit n-1, so SIGTERM, 15, is bit
    // 14.
    const auto catchesSigterm = [&] {
        QFile file(status);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        for (const QByteArray& line : file.readAll().split('\n'))
            if (line.startsWith("SigCgt:"))
                return ((line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGTERM - 1)) & 1) != 0;
        return false;
    };
    // Polling until the handler is in place means the later SIGTERM is caught instead of ending
    // the process by default.
    for (int i = 0; i < 600 && !catchesSigterm() && process.state() == QProcess::Running; ++i)
        QThread::msleep(50);
    ASSERT_TRUE(catchesSigterm());
    // The login, refused; once the program hung up, it asks the question.
    const std::string refused = RefuseOneFtpLogin(listener, 60000);
    ASSERT_EQ(refused, "") << process.readAllStandardError().toStdString();
    // The program is still running after the refused login, so the signal arrives while the
    // question is open.
    ASSERT_EQ(process.state(), QProcess::Running) << process.readAllStandardError().toStdString();
    ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
    // Up to 15 s are allowed for the exit, and a timeout means the open question blocked the
    // signal's handling.
    ASSERT_TRUE(process.waitForFinished(15000)) << "the question held the program";
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
    // The file is read back through the real store, as the program left it at exit.
    QtSettingsStore saved(home.filePath(".config/VANTO/tervofcs.ini"));
    EXPECT_EQ(saved.readInt("Preferences", "SS Integration", -1), 1) << "unanswered: integration stays on";
    EXPECT_EQ(saved.readString("Preferences", "Password", {}), QStringLiteral("demo"));
    EXPECT_EQ(saved.readInt("Preferences", "Joystick Frequency", -1), 30) << "the preferences were saved";
}

} // namespace
