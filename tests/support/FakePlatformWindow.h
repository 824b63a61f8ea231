#pragma once

#include "fcs/app/Competition.h"
#include "fcs/app/TervoFCSApp.h"
#include "fcs/link/NxtDiscovery.h"
#include "platform/Clock.h"
#include "tests/support/FakeClock.h"
#include "tests/support/FieldTicks.h"
#include "tests/support/MemorySettingsStore.h"
#include "tests/support/RecordingSound.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TempDir.h"

#include <QFile>
#include <QPushButton>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

// What differs between the tests that open the window.
struct WindowOptions {
    // Discovery with its listeners, as the program has it; without them
    // nothing is sent or heard and modules are merged by hand.
    bool listen = false;
    // A match file written to the temporary folder and given with
    // --matches; none when empty.
    QByteArray matches;
    // Command-line arguments after those.
    QStringList arguments;
    // The field password; the preferences' own when empty.
    QString password;
    // Set after the program started and before the window is built.
    std::function<void(Preferences&)> preferences;
    // The window's match settings; left as they are when empty.
    std::function<void(MatchSettings&)> matchSettings;
    // The program's own clock and the window's own tick timer, so that
    // the control stream runs on its thread as in the real program;
    // otherwise the fake clock and no timer: the test ticks.
    bool ownClock = false;
};

// The program and its main window (offscreen) on the fake platform: a clock
// the test moves, a fixed wall clock, settings in memory, sounds recorded,
// questions answered by a script and user folders in a temporary directory.
class FakePlatformWindow : public ::testing::Test {
public:
    using Options = WindowOptions;

    void TearDown() override
    {
        window.reset();
        app.reset();
    }

    // Starts the program on the fake platform; the window is built by OpenWindow.
    void OpenProgram(const Options& options)
    {
        qputenv("TERVANA_NO_STARTUP_DIALOGS", "1");
        m_options = options;
        QStringList arguments{"tervofcs"};
        if (!options.matches.isEmpty()) {
            QFile matches(temp.dir.filePath("matches.csv"));
            ASSERT_TRUE(matches.open(QIODevice::WriteOnly));
            matches.write(options.matches);
            arguments << "--matches" << matches.fileName();
        }
        arguments << options.arguments;
        const Clock& programClock = options.ownClock ? static_cast<const Clock&>(steadyClock) : clock;
        app = std::make_unique<CTervoFCSApp>(
            CTervoFCSApp::Platform{programClock, wall, store, sound, platformPrompt(), temp.folders(), "FIELD1"});
        const bool listen = options.listen;
        app->setDiscoveryFactory([listen](LogSink& log, const CommandLine&) {
            DiscoveryOptions discovery;
            discovery.openListeners = listen;
            return std::make_unique<CNXTDiscovery>(log, discovery);
        });
        ASSERT_TRUE(app->Initialise(arguments));
        if (!options.password.isEmpty())
            app->prefs().password = options.password;
        if (options.preferences)
            options.preferences(app->prefs());
    }

    // Builds the window, which takes its stream's mode from the preferences.
    void OpenWindow()
    {
        window = std::make_unique<CCompetition>(*app);
        if (!m_options.ownClock)
            window->StopTickTimer();
        if (m_options.matchSettings) {
            MatchSettings settings = window->matchClock().settings();
            m_options.matchSettings(settings);
            window->matchClock().setSettings(settings);
        }
    }

    void Open(const Options& options = Options())
    {
        ASSERT_NO_FATAL_FAILURE(OpenProgram(options));
        OpenWindow();
    }

    // The questions' answerer the program is given; a fixture may hand in its own.
    virtual Prompt& platformPrompt() { return prompt; }

    QPushButton* button(int id) const { return qobject_cast<QPushButton*>(window->control(id)); }
    void press(int id) const { button(id)->click(); }
    QString matchLogPath(const QString& extension) const
    {
        return temp.dir.filePath(QStringLiteral("documents/Tervana FCS/MatchLog/JRVMatch.") + extension);
    }
    QStringList csvRows() const { return FieldTicks::MatchLogRows(matchLogPath(QStringLiteral("csv"))); }

    TempFolders temp;
    FakeClock clock;
    SteadyClock steadyClock;
    FixedWallClock wall;
    MemorySettingsStore store;
    RecordingSound sound;
    ScriptedPrompt prompt;
    std::unique_ptr<CTervoFCSApp> app;
    std::unique_ptr<CCompetition> window;

private:
    Options m_options;
};
