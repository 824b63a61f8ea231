#include "tests/support/FakeClock.h"
#include "tests/support/MemorySettingsStore.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TempDir.h"

#include "fcs/app/TervoFCSApp.h"
#include "platform/SoundPlayer.h"

#include <QCoreApplication>
#include <QThread>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>
#include <gtest/gtest.h>

namespace {

// A player that notes the thread each sound is played on; it may be called
// on any thread, so that a cue played on the wrong one is seen, not a crash.
class ThreadNotingSound : public SoundPlayer {
public:
    struct Played {
        QString path;
        QThread* thread;
    };
    void play(const QString& path) override
    {
        const std::lock_guard lock(m_lock);
        m_played.push_back({path, QThread::currentThread()});
    }
    void playAsterisk() override { play(QStringLiteral("*")); }
    std::vector<Played> played() const
    {
        const std::lock_guard lock(m_lock);
        return m_played;
    }

private:
    mutable std::mutex m_lock;
    std::vector<Played> m_played;
};

struct SoundCueThread : ::testing::Test {
    TempFolders temp;
    FakeClock clock;
    FixedWallClock wall;
    MemorySettingsStore store;
    ThreadNotingSound sound;
    ScriptedPrompt prompt;
    std::unique_ptr<CTervoFCSApp> app = std::make_unique<CTervoFCSApp>(
        CTervoFCSApp::Platform{clock, wall, store, sound, prompt, temp.folders(), "FIELD1"});

    // The cue asked on a thread of its own, as the field loop's tick asks it.
    void askOnAnotherThread(int cue)
    {
        std::thread tick([this, cue] { app->PlaySoundCue(cue); });
        tick.join();
    }
    // The UI thread's queued calls, a bounded number of rounds.
    static void serveUi()
    {
        for (int round = 0; round < 20; ++round)
            QCoreApplication::processEvents();
    }
};

TEST_F(SoundCueThread, ACueAskedOnAnotherThreadIsPlayedOnceOnTheUiThread)
{
    askOnAnotherThread(105);
    EXPECT_TRUE(sound.played().empty()) << "the asking thread does not read or play the file";
    serveUi();
    const auto played = sound.played();
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].path, temp.dir.filePath("program/sound/CHARGE.wav"));
    EXPECT_EQ(played[0].thread, QThread::currentThread());
}

TEST_F(SoundCueThread, ACueStillOnItsWayWhenTheProgramEndsIsDropped)
{
    askOnAnotherThread(105);
    app.reset();
    serveUi();
    EXPECT_TRUE(sound.played().empty());
}

} // namespace
