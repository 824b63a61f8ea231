#pragma once

#include "fcs/app/Competition.h"
#include "fcs/app/TervoFCSApp.h"
#include "fcs/core/FieldCommand.h"
#include "fcs/core/FieldSnapshotFeed.h"
#include "fcs/field/FieldCommandQueue.h"
#include "fcs/link/NxtDiscovery.h"
#include "fcs/link/NxtEntry.h"
#include "fcs/schedule/MatchArray.h"
#include "platform/Clock.h"
#include "tests/support/FakeClock.h"
#include "tests/support/FieldTicks.h"
#include "tests/support/MemorySettingsStore.h"
#include "tests/support/RecordingSound.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TempDir.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

// What differs between the tests that open the window.
struct WindowOptions {
    enum class Discovery {
        None,      // no module list at all
        ByHand,    // a list without listeners: nothing is sent or heard, modules are merged by hand
        Listening, // the listeners the program has
    };
    Discovery discovery = Discovery::ByHand;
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
    // The window's own tick timer runs; otherwise the test ticks.
    bool tickTimer = false;
    // The program on its own clock rather than the fake one: with the tick
    // timer, the control stream runs on its thread as in the real program.
    bool ownClock = false;
};

// The program and its main window (offscreen) on the fake platform: a clock
// the test moves, a fixed wall clock, settings in memory, sounds recorded,
// questions answered by a script and user folders in a temporary directory.
class FakePlatformWindow : public ::testing::Test {
public:
    using Options = WindowOptions;
    static constexpr int kTickMs = 33;

    void TearDown() override
    {
        window.reset();
        app.reset();
    }

    // Starts the program on the fake platform; the window is built by OpenWindow.
    void OpenProgram(const Options& options)
    {
        qputenv("TERVANA_NO_STARTUP_DIALOGS", "1");
        // Opened again, it replaces the program before, its window first.
        window.reset();
        app.reset();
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
        if (options.discovery != Options::Discovery::None) {
            const bool listen = options.discovery == Options::Discovery::Listening;
            app->setDiscoveryFactory([listen](LogSink& log, const CommandLine&) {
                DiscoveryOptions discovery;
                discovery.openListeners = listen;
                return std::make_unique<CNXTDiscovery>(log, discovery);
            });
        }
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
        if (!m_options.tickTimer)
            window->StopTickTimer();
        if (m_options.matchSettings) {
            // As the dialogs change them: a command, so that a field on a
            // thread of its own takes them there.
            MatchSettings settings = app->fieldFeed().latest()->settings;
            m_options.matchSettings(settings);
            window->fieldCommands().post(FieldCommand::settingsChanged(settings));
        }
    }

    void Open(const Options& options = Options())
    {
        ASSERT_NO_FATAL_FAILURE(OpenProgram(options));
        OpenWindow();
    }

    // The program as a user starts it with these arguments: no module list
    // (nothing in them asks for one) and the window's own tick timer.
    static Options AsStarted(const QStringList& arguments = {})
    {
        Options options;
        options.discovery = Options::Discovery::None;
        options.tickTimer = true;
        options.arguments = arguments;
        return options;
    }

    // Match settings of these lengths, in seconds.
    static std::function<void(MatchSettings&)> Periods(int autonomousSeconds, int teleopSeconds, int warningSeconds)
    {
        return [=](MatchSettings& settings) {
            settings.autonomousSeconds = autonomousSeconds;
            settings.teleopSeconds = teleopSeconds;
            settings.warningSeconds = warningSeconds;
        };
    }

    // The questions' answerer the program is given; a fixture may hand in its own.
    virtual Prompt& platformPrompt() { return prompt; }

    // Ticks of the window on the fake clock, nothing else.
    void tick(int times = 1, int stepMs = kTickMs)
    {
        for (int i = 0; i < times; ++i) {
            clock.advance(stepMs);
            window->OnTick();
        }
    }
    // What a control shows: a label's, a button's or a box's text.
    QString text(int id) const
    {
        QWidget* w = window->control(id);
        if (auto* label = qobject_cast<QLabel*>(w))
            return label->text();
        if (auto* button = qobject_cast<QPushButton*>(w))
            return button->text();
        if (auto* plain = qobject_cast<QPlainTextEdit*>(w))
            return plain->toPlainText();
        if (auto* edit = qobject_cast<QLineEdit*>(w))
            return edit->text();
        return {};
    }
    // A module the list heard, merged by hand.
    void hear(const QString& name, const QString& mac, const QString& address, int state = 1)
    {
        auto entry = std::make_unique<CNXTEntry>();
        entry->name = name;
        entry->mac = mac;
        entry->address = address;
        entry->localAddress = QStringLiteral("10.0.0.2");
        entry->state = state;
        app->nxtDiscovery()->MergeEntry(std::move(entry));
    }
    bool enabled(int id) const { return window->control(id)->isEnabled(); }
    // Start Match with no robot linked: with teams named, the question
    // whether to start without them is answered Yes; with no team linked
    // the question of string 202 is answered OK. Then one tick.
    void StartMatchUnlinked()
    {
        bool named = false;
        for (int t = 0; t < 4; ++t)
            named = named || !window->teamEntry(t).GetTeamName().isEmpty();
        prompt.answers.clear();
        // A match played before is started again on the replay question's Yes.
        if (const CMatch* current = app->matchList().GetCurrentMatch(); current && current->m_nStatus != 0)
            prompt.answers.push_back(Prompt::Answer::Yes);
        if (named)
            prompt.answers.push_back(Prompt::Answer::Yes);
        prompt.answers.push_back(Prompt::Answer::Ok);
        button(112)->click();
        tick();
    }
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
