// What a screen reader hears of the main window and of the Configuration
// dialog opened from it: the real program under its own Xvfb and session bus,
// read through AT-SPI; and its request to the session's screen saver.

#include "tests/support/RealProgram.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

struct Accessible {
    QString role, name, description;
};

// Debian's interpreter: the AT-SPI bindings are installed for it only.
const QString kPython = QStringLiteral("/usr/bin/python3");

TEST(AccessibilityTest, MainWindowAndConfigurationControlsHaveNamesAndDescriptions)
{
    const QString missing = RealProgram::MissingAccessibilityTool(kPython);
    if (!missing.isEmpty())
        GTEST_SKIP() << "needs Xvfb, dbus-run-session and python3-pyatspi (missing: " << missing.toStdString()
                     << "; scripts/deps.sh installs them)";
    const QString program = RealProgram::Path();
    if (!QFile::exists(program))
        GTEST_SKIP() << "tervofcs not built at " << program.toStdString();
    const QDir source(qEnvironmentVariable("TERVANA_SOURCE_DIR"));
    const QString script = source.filePath("tests/app/accessible_names.py");
    // A schedule names the four teams, so every status has something to say.
    const QString matches = source.filePath("tests/schedule/data/spreadsheet.csv");

    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DBUS_SESSION_BUS_ADDRESS");
    env.remove("QT_QPA_PLATFORM");
    run.setProcessEnvironment(env);
    // Discovery on a loopback address of its own: the searching positions
    // must not send their request out of the machine's interfaces.
    run.start("dbus-run-session", {"--", kPython, script, program, "--matches", matches,
                                   "--field-listen", "127.0.0.9", "--field-request", "127.0.0.9"});
    ASSERT_TRUE(run.waitForFinished(100000)) << "the AT-SPI run did not end";
    ASSERT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();

    // One list per window; a "window" line starts the next.
    std::vector<Accessible> found;
    std::vector<Accessible> configuration;
    std::vector<Accessible>* window = &found;
    for (const QString& line : QString::fromUtf8(run.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
        const QStringList parts = line.split('\t');
        if (parts.size() != 3)
            continue;
        if (parts[0] == "window")
            window = parts[1] == "Configuration" ? &configuration : &found;
        else
            window->push_back({parts[0], parts[1], parts[2]});
    }
    ASSERT_GT(found.size(), 40u);
    const auto hasIn = [](const std::vector<Accessible>& in, const QString& role, const QString& name,
                          const QString& description = {}) {
        for (const Accessible& a : in)
            if (a.role == role && a.name == name && (description.isEmpty() || a.description == description))
                return true;
        return false;
    };
    const auto has = [&](const QString& role, const QString& name, const QString& description = {}) {
        return hasIn(found, role, name, description);
    };
    const auto describedIn = [](const std::vector<Accessible>& in, const QString& description) {
        for (const Accessible& a : in)
            if (a.description == description)
                return !a.name.isEmpty();
        return false;
    };
    const auto described = [&](const QString& description) { return describedIn(found, description); };

    // Buttons by their captions.
    for (const char* caption : {"Start Match", "Stop Match", "Setup Joysticks", "Timer Display", "Configuration",
                                "Setup Matches", "Load On Deck", "Remove All Teams", "About TervoFCS",
                                "QRB Report"})
        EXPECT_TRUE(has("push button", QString::fromLatin1(caption))) << caption;
    // Edit boxes by their labels.
    for (const char* name : {"Red Team 1 number", "Red Team 2 number", "Blue Team 1 number", "Blue Team 2 number"})
        EXPECT_TRUE(has("text", QString::fromLatin1(name))) << name;
    // State texts keep their text and say what they are.
    EXPECT_TRUE(has("label", "Idle", "Current mode"));
    EXPECT_TRUE(has("label", "Match 1", "Current match"));
    EXPECT_TRUE(has("label", "Match 2", "On Deck match"));
    EXPECT_TRUE(described("Match timer"));
    for (const char* position : {"Red Team 1", "Red Team 2", "Blue Team 1", "Blue Team 2"})
        EXPECT_TRUE(described(QString::fromLatin1(position) + " status")) << position;
    // The screen saver is held off while the window is up.
    EXPECT_TRUE(has("inhibit", "tervofcs")) << "no Inhibit call reached the session bus's screen saver";

    // The Configuration dialog: its buttons and check boxes by their captions,
    // its edits by their labels, its status text by what it is.
    ASSERT_GT(configuration.size(), 10u) << "the Configuration dialog was not read";
    for (const char* caption : {"OK", "Cancel", "Defaults", "Read Config"})
        EXPECT_TRUE(hasIn(configuration, "push button", QString::fromLatin1(caption))) << caption;
    EXPECT_TRUE(hasIn(configuration, "check box", "Autonomous Time Period"));
    for (const char* name : {"Autonomous Time Period length", "Tele-Operated Time Period length",
                             "End of Match Warning time", "Minimum Required Tervana Version"})
        EXPECT_TRUE(hasIn(configuration, "text", QString::fromLatin1(name))) << name;
    for (const char* name : {"Password", "Confirm password"})
        EXPECT_TRUE(hasIn(configuration, "password text", QString::fromLatin1(name))) << name;
    EXPECT_TRUE(describedIn(configuration, "Scoring server integration status"));
    if (HasFailure()) {
        for (const auto* list : {&found, &configuration}) {
            std::cerr << (list == &found ? "main window:\n" : "Configuration:\n");
            for (const Accessible& a : *list)
                std::cerr << a.role.toStdString() << " | " << a.name.toStdString() << " | "
                          << a.description.toStdString() << '\n';
        }
    }
}

} // namespace
