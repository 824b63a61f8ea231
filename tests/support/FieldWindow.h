#pragma once

#include "fcs/link/TeamEntry.h"
#include "tests/support/FakePlatformWindow.h"
#include "tests/support/FieldTicks.h"
#include "tests/support/FieldWire.h"
#include "tests/support/NetnsField.h"
#include "tests/support/Waiting.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <functional>
#include <memory>

// What differs between the fields.
struct FieldShape {
    int robots = 4;   // namespaces built
    int started = -1; // robots started at once, 0 first; all when negative
    // Robot i's simulator arguments; RobotArguments when empty.
    std::function<QStringList(int)> robotArguments;
};

// The main window on the fake platform on a simulated field in private
// network namespaces: robots started by the simulator, the program's
// discovery hearing them over the bridge, and the window driven tick by tick
// on the fake clock (or on its own, see Options::ownClock). Binaries that use
// it link tervana_netns_support and tests/support/NetnsMain.cpp.
class FieldWindow : public FakePlatformWindow {
public:
    using Field = FieldShape;
    static inline const QString kPassword = QStringLiteral("field#1");
    // One match, teams 1001 to 1004 in position order.
    static inline const QByteArray kOneMatch =
        "Match,Red Team 1,Red Team 2,Blue Team 1,Blue Team 2\r\n1,1001,1002,1003,1004\r\n";

    // Robot i: team 1001 + i, the field password, a tele-operated and an
    // autonomous program, the autonomous one running.
    static QStringList RobotArguments(int i)
    {
        return {"--name", QStringLiteral("NXT%1").arg(1001 + i), "--password", kPassword,
                "--teleop-program", "Drive", "--program", "Auto", "--running", "Auto"};
    }

    // The program's options on a field: discovery listening (inside the
    // test's namespace it hears the bridge only), one match, the field password.
    static Options FieldOptions()
    {
        Options options;
        options.discovery = Options::Discovery::Listening;
        options.matches = kOneMatch;
        options.password = kPassword;
        return options;
    }

    // Builds the field and starts its robots; skips the test where no field
    // can be built.
    void OpenField(const Field& shape = Field())
    {
        QString why;
        if (!NetnsField::Available(why))
            GTEST_SKIP() << why.toStdString();
        m_field = shape;
        field = std::make_unique<NetnsField>(shape.robots);
        ASSERT_TRUE(field->ok()) << field->error().toStdString();
        const int started = shape.started < 0 ? shape.robots : shape.started;
        for (int i = 0; i < started; ++i)
            ASSERT_TRUE(field->StartRobot(i, startArguments(i))) << field->error().toStdString();
    }
    // The arguments robot i is started with.
    QStringList startArguments(int i) const
    {
        return m_field.robotArguments ? m_field.robotArguments(i) : RobotArguments(i);
    }

    // The field, then the program and its window on it.
    void OpenFieldWindow(const Field& shape = Field(), const Options& options = FieldOptions())
    {
        ASSERT_NO_FATAL_FAILURE(OpenField(shape));
        if (IsSkipped())
            return;
        ASSERT_NO_FATAL_FAILURE(Open(options));
    }

    // One tick on the fake clock, then what the network brought. (It hides
    // the fixture's quiet ticks: on a field every tick lets the network in.)
    void tick() { tickBy(kTickMs); }
    void tickBy(int stepMs)
    {
        FieldTicks::Tick(clock, *window, stepMs);
        if (afterTick)
            afterTick();
    }
    // Ticks until done; bounded in ticks and in real time.
    bool tickUntil(const std::function<bool()>& done, int maxTicks = 1500, int limitMs = 30000)
    {
        return FieldTicks::TickUntil(done, [this] { tick(); }, maxTicks, limitMs);
    }
    // Every position linked, then every status good.
    void linkAll()
    {
        ASSERT_TRUE(tickUntil([this] { return FieldTicks::AllConnected(*window); })) << "robots not all linked";
        ASSERT_TRUE(tickUntil([this] { return window->matchClock().TeamStatusSummary() == 3; }, 600))
            << "status summary " << window->matchClock().TeamStatusSummary();
    }
    // What the robots write, and a window on its own clock, take real time: events only, no ticks.
    static bool waitFor(const std::function<bool()>& done, int limitMs = 3000) { return pumpUntil(done, limitMs); }

    // Whether every position's robot runs its tele-operated program.
    bool allOnTeleopProgram() const
    {
        for (int t = 0; t < 4; ++t)
            if (window->teamEntry(t).currentProgram != window->teamEntry(t).teleopProgram)
                return false;
        return true;
    }

    FieldWire::Wire wire(int robot) const { return FieldWire::Read(field->wireLogPath(robot)); }
    // Whether every robot of the match has had at least this many driving messages.
    bool allDriven(int atLeast) const
    {
        for (int i = 0; i < 4; ++i)
            if (FieldWire::DrivingMessages(wire(i).commands) < atLeast)
                return false;
        return true;
    }

    // Gone after the window and the program.
    std::unique_ptr<NetnsField> field;
    // Looks at the window after every tick.
    std::function<void()> afterTick;

private:
    Field m_field;
};
