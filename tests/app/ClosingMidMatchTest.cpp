// The real tervofcs on a simulated field in private network namespaces, its
// Start Match pressed through the accessibility bus as a referee would, then
// ended by a signal in the middle of the match: every linked robot receives
// the stop, the match log gets each position's row marked "Aborted", and the
// program ends in order.

#include "tests/support/FieldWire.h"
#include "tests/support/ProgramOnField.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Debian's interpreter: the AT-SPI bindings are installed for it only.
const QString kPython = QStringLiteral("/usr/bin/python3");

using FieldWire::DrivingMessages;
using FieldWire::ReadFile;

// What a robot received since its latest control connection, command by command.
std::vector<QByteArray> commandsSinceConnect(const QString& wireLog)
{
    const FieldWire::Wire wire = FieldWire::Read(wireLog);
    return {wire.commands.begin() + static_cast<std::ptrdiff_t>(wire.sinceConnection), wire.commands.end()};
}

struct Signal {
    const char* name;
};

class ClosingMidMatch : public ProgramOnField, public ::testing::WithParamInterface<Signal> {
protected:
    void SetUp() override
    {
        if (const QString missing = RealProgram::MissingAccessibilityTool(kPython); !missing.isEmpty())
            GTEST_SKIP() << "needs Xvfb, dbus-run-session and python3-pyatspi (missing: " << missing.toStdString()
                         << ")";
        ASSERT_NO_FATAL_FAILURE(OpenField());
    }
    void TearDown() override
    {
        if (driver && driver->state() != QProcess::NotRunning) {
            driver->closeWriteChannel();
            if (!driver->waitForFinished(20000)) {
                driver->kill();
                driver->waitForFinished(5000);
            }
        }
    }

    // One command to the driver and its one-line answer.
    std::string command(const QString& text, int limitMs = 40000)
    {
        driver->write(text.toUtf8() + '\n');
        return answerLine(limitMs);
    }
    // The driver's next answer; other lines on its output are the libraries' own.
    std::string answerLine(int limitMs)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < limitMs) {
            while (driver->canReadLine()) {
                const QByteArray line = driver->readLine().trimmed();
                if (line.startsWith("> "))
                    return line.mid(2).toStdString();
            }
            if (driver->state() != QProcess::Running)
                break;
            driver->waitForReadyRead(100);
        }
        return {};
    }
    bool waitFor(const std::function<bool()>& done, int limitMs = 30000) { return pollUntil(done, limitMs); }
    QString robots()
    {
        QString text;
        for (int i = 0; i < 4; ++i)
            text += QStringLiteral("\nrobot %1:\n").arg(i) + QString::fromLatin1(ReadFile(field->wireLogPath(i)).right(600));
        return text + QStringLiteral("\ndriver:\n") + QString::fromLocal8Bit(driver->readAllStandardError()).right(3000);
    }

    std::unique_ptr<QProcess> driver;
};

TEST_P(ClosingMidMatch, EveryLinkedRobotIsStoppedAndTheRowsSayAborted)
{
    const Signal signal = GetParam();
    const QString schedule = home.filePath("matches.csv");
    {
        QFile file(schedule);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("Match,Red Team 1,Red Team 2,Blue Team 1,Blue Team 2\r\n1,1001,1002,1003,1004\r\n");
    }
    // The robots' field password, and an autonomous period long enough to be interrupted.
    ASSERT_TRUE(QDir().mkpath(home.filePath(".config/VANTO")));
    {
        QFile file(home.filePath(".config/VANTO/tervofcs.ini"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Preferences]\nPassword=demo\nAutonomous%20Time%20Limit=300\n");
    }

    driver = std::make_unique<QProcess>();
    QProcessEnvironment env = RealProgram::Environment(home.path());
    env.insert("XDG_RUNTIME_DIR", home.path());
    env.remove("DBUS_SESSION_BUS_ADDRESS");
    driver->setProcessEnvironment(env);
    const QString script = QDir(qEnvironmentVariable("TERVANA_SOURCE_DIR")).filePath("tests/app/drive_tervofcs.py");
    driver->start("dbus-run-session", {"--", kPython, script, program, "--matches", schedule});
    ASSERT_TRUE(driver->waitForStarted(10000));
    ASSERT_EQ(answerLine(60000), "ready") << robots().toStdString();

    // Every robot linked and read by the program before the match starts.
    ASSERT_TRUE(waitFor([&] {
        for (int i = 0; i < 4; ++i)
            if (commandsSinceConnect(field->wireLogPath(i)).size() < 4)
                return false;
        return true;
    })) << robots().toStdString();
    QThread::msleep(1500); // the exclusive-use pages, so that every position is good

    ASSERT_EQ(command("press Start Match"), "pressed") << robots().toStdString();
    command("answer OK"); // asked only when a position is not good yet
    // The robots are driven.
    ASSERT_TRUE(waitFor([&] {
        for (int i = 0; i < 4; ++i)
            if (DrivingMessages(commandsSinceConnect(field->wireLogPath(i))) < 10)
                return false;
        return true;
    })) << robots().toStdString();

    EXPECT_EQ(command(QStringLiteral("signal %1").arg(QLatin1String(signal.name))), "exit 0") << robots().toStdString();

    for (int i = 0; i < 4; ++i) {
        const std::vector<QByteArray> commands = commandsSinceConnect(field->wireLogPath(i));
        // After the last message that drove the robot: the stop, and the program stopped.
        const FieldWire::AfterDriving after = FieldWire::AfterLastDriving(commands);
        EXPECT_TRUE(after.stop) << "robot " << i << robots().toStdString();
        EXPECT_TRUE(after.programStopped) << "robot " << i;
    }

    const QString csv = QString::fromLatin1(ReadFile(home.filePath("Documents/Tervana FCS/MatchLog/JRVMatch.csv")));
    QStringList rows = csv.split("\r\n", Qt::SkipEmptyParts);
    ASSERT_FALSE(rows.isEmpty()) << "no match log";
    rows.removeFirst();
    ASSERT_EQ(rows.size(), 4) << csv.toStdString();
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(rows.filter(QStringLiteral("\"%1\"").arg(1001 + i)).size() == 1) << csv.toStdString();
        EXPECT_TRUE(rows[i].contains(",\"Aborted\",")) << rows[i].toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, ClosingMidMatch, ::testing::Values(Signal{"TERM"}, Signal{"INT"}, Signal{"HUP"}),
                         [](const ::testing::TestParamInfo<Signal>& info) { return std::string(info.param.name); });

}
