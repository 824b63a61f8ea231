// The audience display opened during a running match with one of its
// pictures missing or unreadable: reported once, drawn empty, and the match
// and the program go on. The report waits in a message box while the match
// ticks on behind it, as a real message box lets it.

#include "fcs/app/Competition.h"
#include "fcs/app/TervoFCSApp.h"
#include "fcs/display/DigitTimer.h"
#include "fcs/display/PictureBox.h"
#include "fcs/display/TimerDisplay.h"
#include "fcs/display/TimerDisplayHost.h"
#include "tests/support/FakeClock.h"
#include "tests/support/MemorySettingsStore.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/RecordingSound.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <gtest/gtest.h>

#include <limits>

namespace {

// A message box: while it is up, the event loop runs and the match ticks.
class ModalPrompt : public ScriptedPrompt {
public:
    Answer ask(const QString& text, Buttons buttons, Icon icon) override
    {
        QElapsedTimer up;
        up.start();
        while (up.elapsed() < kUpMs)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        return ScriptedPrompt::ask(text, buttons, icon);
    }
    static constexpr int kUpMs = 80;
};

enum class Fault { Missing, Unreadable };

struct Case {
    QString fileName;
    Fault fault;
};

std::vector<Case> cases()
{
    std::vector<Case> out;
    const QStringList files =
        QDir(ProgramFolder::binDir() + QStringLiteral("/images")).entryList(QDir::Files, QDir::Name);
    for (const QString& file : files)
        out.push_back({file, Fault::Missing});
    // A damaged file is read and refused, rather than not found.
    for (const char* file : {"BattOK.png", "gametele.png", "bnorm_1.png", "Wdigit0.png"})
        out.push_back({QString::fromLatin1(file), Fault::Unreadable});
    return out;
}

TEST(MissingPicture, EveryPictureMissingOrUnreadableInTurnLeavesTheMatchAndTheDisplayRunning)
{
    const std::vector<Case> table = cases();
    ASSERT_GT(table.size(), 30u) << "the generated pictures in " << ProgramFolder::binDir().toStdString();
    ProgramFolder folder;
    for (const Case& c : table) {
        if (c.fault == Fault::Missing) {
            ASSERT_TRUE(folder.copy(c.fileName));
        }
    }
    folder.use();

    TempFolders temp;
    FakeClock clock;
    FixedWallClock wall;
    MemorySettingsStore store;
    RecordingSound sound;
    ModalPrompt prompt;
    CTervoFCSApp app{CTervoFCSApp::Platform{clock, wall, store, sound, prompt, temp.folders(), "FIELD1"}};
    ASSERT_TRUE(app.Initialise({"tervofcs"}));

    // A tele-operated match running on the window's own tick timer.
    CCompetition window(app);
    MatchSettings settings = window.matchClock().settings();
    settings.autonomousEnabled = false;
    settings.teleopSeconds = 3599;
    window.matchClock().setSettings(settings);
    prompt.answers.push_back(Prompt::Answer::Ok); // no team is ready: start anyway
    qobject_cast<QPushButton*>(window.control(112))->click();
    clock.advance(33);
    window.OnTick();
    ASSERT_EQ(window.matchClock().phase(), MatchPhase::TeleopRunning);
    auto* smallClock = qobject_cast<CTinyTimer*>(window.control(162));

    for (const Case& c : table) {
        SCOPED_TRACE(c.fileName.toStdString() + (c.fault == Fault::Missing ? " missing" : " unreadable"));
        const QString path = folder.imagePath(c.fileName);
        const QString aside = path + QStringLiteral(".aside");
        ASSERT_TRUE(QFile::rename(path, aside));
        if (c.fault == Fault::Unreadable) {
            QFile damaged(path);
            ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
            damaged.write("\x89PNG\r\n\x1a\n not a picture after all");
        }
        // Each case is a fresh start of the reports.
        CPictureBox::SetFailurePrompt(&prompt);
        prompt.asked.clear();

        qobject_cast<QPushButton*>(window.control(190))->click();
        CTimerDisplay* display = window.timerDisplay();
        ASSERT_NE(display, nullptr) << "the display opened";
        EXPECT_LE(prompt.asked.size(), 1) << prompt.asked.join(u'\n').toStdString();
        for (const QString& text : prompt.asked)
            EXPECT_TRUE(text.contains(QFileInfo(c.fileName).completeBaseName(), Qt::CaseInsensitive))
                << text.toStdString();

        // The match goes on, and the display with it; the largest time is clamped.
        for (int i = 0; i < 2; ++i) {
            clock.advance(1000);
            window.OnTick();
        }
        EXPECT_EQ(window.matchClock().phase(), MatchPhase::TeleopRunning);
        EXPECT_EQ(display->clock()->ShownText(), smallClock->ShownText());
        EXPECT_FALSE(display->grab().isNull());
        window.showTime(std::numeric_limits<qint32>::max(), TimerStyle::Teleop);
        EXPECT_EQ(display->clock()->ShownText(), QStringLiteral("99:59"));

        // Closed with its close box, as the operator would before the next try.
        emit display->displayRequest(1);
        QApplication::processEvents();
        ASSERT_EQ(window.timerDisplay(), nullptr);
        QFile::remove(path);
        ASSERT_TRUE(QFile::rename(aside, path));
    }
    window.matchClock().StopMatch();
}

}
