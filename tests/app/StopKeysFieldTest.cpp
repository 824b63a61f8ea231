// The referee's keys on a simulated field in private network namespaces, with
// the real main window (offscreen) on a fake clock moved tick by tick: Space
// from wherever the focus is and from inside every dialog that can be open
// during a match, and Ctrl+1 to Ctrl+4 for one position. What matters is
// what the robots receive, read from their wire logs, and the rows written.

#include "fcs/app/CompetitionIds.h"
#include "fcs/core/FieldSnapshotFeed.h"
#include "platform/QtPrompt.h"
#include "tests/support/FieldWindow.h"
#include "tests/support/WhenModal.h"

#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using FieldWire::ControlStops;

// Questions answered by the fixture's script, or shown as the program shows them.
class SwitchablePrompt : public Prompt {
public:
    explicit SwitchablePrompt(ScriptedPrompt& scripted) : scripted(scripted) {}
    Answer ask(const QString& text, Buttons buttons, Icon icon) override
    {
        return real ? shown.ask(text, buttons, icon) : scripted.ask(text, buttons, icon);
    }
    bool real = false;
    ScriptedPrompt& scripted;
    QtPrompt shown{nullptr, QStringLiteral("tervofcs")};
};

struct StopKeysField : FieldWindow {
    void SetUp() override
    {
        Options options = FieldOptions();
        options.matchSettings = [](MatchSettings& settings) {
            settings.autonomousEnabled = true;
            settings.autonomousSeconds = 120;
            settings.teleopSeconds = 120;
        };
        ASSERT_NO_FATAL_FAILURE(OpenFieldWindow(Field(), options));
        if (IsSkipped())
            return;
        window->show();
        ASSERT_NO_FATAL_FAILURE(linkAll());
    }
    void TearDown() override
    {
        questions.real = false;
        FieldWindow::TearDown();
    }
    Prompt& platformPrompt() override { return questions; }

    // A field of its own for each case: a brick whose program was stopped by
    // the last match has nothing for the next one to stop.
    void freshField()
    {
        TearDown();
        field.reset();
        QFile::remove(temp.dir.filePath("documents/Tervana FCS/MatchLog/JRVMatch.csv"));
        SetUp();
    }
    // An autonomous period with every robot driven (no stop flag) for a few ticks.
    void startAutonomous()
    {
        button(112)->click();
        ASSERT_TRUE(tickUntil([this] { return window->matchClock().phase() == MatchPhase::AutonomousRunning; }, 200));
        for (int i = 0; i < 5; ++i)
            tick();
        for (int r = 0; r < 4; ++r) {
            const std::vector<bool> stops = ControlStops(field->wireLogPath(r));
            ASSERT_TRUE(!stops.empty() && !stops.back()) << "robot " << r << " driven";
        }
    }
    std::array<size_t, 4> sent()
    {
        std::array<size_t, 4> counts{};
        for (int r = 0; r < 4; ++r)
            counts[static_cast<size_t>(r)] = ControlStops(field->wireLogPath(r)).size();
        return counts;
    }
    // Whether a robot received a stop since the counts were taken; what the
    // robots write takes real time, and no tick runs meanwhile.
    bool stoppedSince(int robot, const std::array<size_t, 4>& before, int limitMs = 3000)
    {
        QElapsedTimer t;
        t.start();
        auto stopped = [&] {
            const std::vector<bool> stops = ControlStops(field->wireLogPath(robot));
            for (size_t k = before[static_cast<size_t>(robot)]; k < stops.size(); ++k)
                if (stops[k])
                    return true;
            return false;
        };
        while (!stopped() && t.elapsed() < limitMs) {
            QApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(5);
        }
        return stopped();
    }
    // Whether a robot has received this many control messages in all; they
    // reach its wire log in real time, behind the ticks that wrote them.
    bool receivedAtLeast(int robot, size_t count, int limitMs = 3000)
    {
        QElapsedTimer t;
        t.start();
        while (ControlStops(field->wireLogPath(robot)).size() < count && t.elapsed() < limitMs) {
            QApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(5);
        }
        return ControlStops(field->wireLogPath(robot)).size() >= count;
    }
    // Space has gone in: all four stopped on the next tick, the match ended
    // and its rows "Halted" once the final readings are in.
    void expectEveryRobotStopped(const std::array<size_t, 4>& before)
    {
        tick();
        for (int r = 0; r < 4; ++r)
            EXPECT_TRUE(stoppedSince(r, before)) << "robot " << r;
        expectHaltedRows();
    }
    void expectHaltedRows()
    {
        EXPECT_EQ(window->matchClock().phase(), MatchPhase::Idle) << "the match has ended";
        ASSERT_TRUE(tickUntil([this] { return csvRows().size() == 4; }, 300)) << csvRows().join('\n').toStdString();
        for (const QString& row : csvRows())
            EXPECT_TRUE(row.contains(",\"Halted\",")) << row.toStdString();
    }

    SwitchablePrompt questions{prompt};
};

TEST_F(StopKeysField, SpaceStopsEveryRobotWhereverTheFocusIs)
{
    struct Case {
        const char* name;
        int focus; // control id
    };
    const Case cases[] = {
        {"in a team box", 170},
        {"in the match length summary", 192},
        {"on a Details button", 129},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (&c != cases) {
            ASSERT_NO_FATAL_FAILURE(freshField());
        }
        ASSERT_NO_FATAL_FAILURE(startAutonomous());
        QWidget* target = window->control(c.focus);
        ASSERT_TRUE(target->isEnabled());
        target->setFocus();
        const std::array<size_t, 4> before = sent();
        QTest::keyClick(target, Qt::Key_Space);
        ASSERT_NO_FATAL_FAILURE(expectEveryRobotStopped(before));
        EXPECT_EQ(window->timerDisplay(), nullptr) << "the focused button was not pressed";
        EXPECT_EQ(qobject_cast<QLineEdit*>(window->control(170))->text(), "1003") << "nothing typed";
    }
}

// A change of the field that no tick has published yet (a reading that came
// in between ticks) is repainted after the first stop, never before it.
// A repaint may load pictures and fit fonts on the audience display: no
// robot's stop waits behind it, the first one's nor the last one's.
TEST_F(StopKeysField, EveryStopGoesOutBeforeAChangedFieldIsRepainted)
{
    ASSERT_NO_FATAL_FAILURE(startAutonomous());
    window->teamEntry(0).nxtBatteryMv += 100;
    bool published = false;
    MatchPhase phaseShown = MatchPhase::AutonomousRunning;
    const QMetaObject::Connection watch =
        QObject::connect(&app->fieldFeed(), &FieldSnapshotFeed::published, [&] {
            if (published)
                return;
            published = true;
            phaseShown = app->fieldFeed().latest()->phase;
        });
    QTest::keyClick(window->control(170), Qt::Key_Space);
    QObject::disconnect(watch);
    ASSERT_TRUE(published);
    // The last robot's stop ends the match: shown ended, every stop was carried out before it.
    EXPECT_FALSE(CompetitionIds::isRunning(phaseShown)) << "the field was published before the last robot's stop";
    expectHaltedRows();
}

TEST_F(StopKeysField, CtrlAndADigitStopsThatPositionAloneAndTheOthersDriveOn)
{
    ASSERT_NO_FATAL_FAILURE(startAutonomous());
    window->control(168)->setFocus();
    for (int t = 0; t < 4; ++t) {
        SCOPED_TRACE(t);
        const std::array<size_t, 4> before = sent();
        QTest::keyClick(window->control(168), static_cast<Qt::Key>(Qt::Key_1 + t), Qt::ControlModifier);
        tick();
        EXPECT_TRUE(stoppedSince(t, before)) << "the position named by the key";
        if (t == 3)
            break; // the last E-Stop ends the match
        EXPECT_TRUE(window->teamEntry(t).halted);
        for (int i = 0; i < 10; ++i)
            tick();
        for (int r = t + 1; r < 4; ++r) {
            EXPECT_TRUE(receivedAtLeast(r, before[static_cast<size_t>(r)] + 10)) << "robot " << r << " driven on";
            EXPECT_FALSE(stoppedSince(r, before, 0)) << "robot " << r << " got no stop";
        }
    }
    expectHaltedRows();
}

// Every dialog that can be open during a match: the stop key works inside
// it; the ones beside the match leave the main window's E-Stops usable.
TEST_F(StopKeysField, SpaceStopsEveryRobotFromInsideEachDialogOfAMatch)
{
    struct Case {
        const char* name;
        bool modal; // a question, answered at once; the others stand beside the window
        std::function<void(StopKeysField&)> open;
    };
    const Case cases[] = {
        {"Details", false, [](StopKeysField& f) { f.button(130)->click(); }},
        {"About", false, [](StopKeysField& f) { f.button(121)->click(); }},
        {"Disconnect's question", true, [](StopKeysField& f) { f.button(118)->click(); }},
        {"the close box's question", true, [](StopKeysField& f) { f.window->close(); }},
        {"the telemetry report's message", true, [](StopKeysField& f) { f.window->ShowTelemetryReport(); }},
    };
    // The report is opened by "xdg-open", whose verdict comes later; one that
    // finds no browser makes the message come whatever this machine has.
    QTemporaryDir noBrowser;
    const QString opener = noBrowser.filePath("xdg-open");
    {
        QFile script(opener);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nexit 3\n");
    }
    QFile::setPermissions(opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", noBrowser.path().toLocal8Bit() + ':' + path);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (&c != cases) {
            ASSERT_NO_FATAL_FAILURE(freshField());
        }
        ASSERT_NO_FATAL_FAILURE(startAutonomous());
        EXPECT_FALSE(window->control(196)->isEnabled()) << "Change Alliance Teams waits for the match's end";
        const std::array<size_t, 4> before = sent();
        bool pressed = false;
        auto pressInside = [&](QWidget& dialog) {
            QWidget* focus = dialog.focusWidget() ? dialog.focusWidget() : &dialog;
            QTest::keyClick(focus, Qt::Key_Space);
            pressed = true;
            expectEveryRobotStopped(before);
        };
        if (c.modal) {
            questions.real = true;
            whenModal<QMessageBox>([&](QMessageBox& box) {
                pressInside(box);
                EXPECT_TRUE(box.isVisible()) << "Space answered nothing";
                box.done(QMessageBox::No);
            });
            c.open(*this);
            // A message that comes after the call returned is waited for.
            QTRY_VERIFY_WITH_TIMEOUT(pressed, 5000);
            questions.real = false;
        } else {
            c.open(*this);
            QDialog* dialog = nullptr;
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<QDialog*>(top); d && d != window.get() && d->isVisible())
                    dialog = d;
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the E-Stops stay within reach";
            pressInside(*dialog);
            dialog->reject();
        }
        EXPECT_TRUE(pressed);
        EXPECT_TRUE(window->isVisible());
    }
    qputenv("PATH", path);
}

}
