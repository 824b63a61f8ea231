#pragma once

#include "tests/support/NetnsField.h"
#include "tests/support/RealProgram.h"
#include "tests/support/Waiting.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

// The real program with a home folder of its own on a simulated field of
// robots in private network namespaces (binaries that use it are field
// tests: tervana_add_field_test). OpenField skips where no field can be built
// or the program is not built; startProgram runs it as fcs.
class ProgramOnField : public ::testing::Test {
protected:
    // Robot i of the usual four: team 1001 + i, the password, a tele-operated
    // program "Drive" and the autonomous "Auto" running.
    static QStringList RobotArguments(int i, const QString& password = QStringLiteral("demo"))
    {
        return {"--name", QStringLiteral("NXT%1").arg(1001 + i), "--password", password, "--teleop-program", "Drive",
                "--program", "Auto", "--running", "Auto"};
    }

    void OpenField(std::function<QStringList(int)> robotArguments = {}, int robots = 4)
    {
        if (!robotArguments)
            robotArguments = [](int i) { return RobotArguments(i); };
        QString why;
        if (!NetnsField::Available(why))
            GTEST_SKIP() << why.toStdString();
        program = RealProgram::Path();
        if (!QFile::exists(program))
            GTEST_SKIP() << "no " << program.toStdString();
        ASSERT_TRUE(home.isValid());
        field = std::make_unique<NetnsField>(robots);
        ASSERT_TRUE(field->ok()) << field->error().toStdString();
        for (int i = 0; i < robots; ++i)
            ASSERT_TRUE(field->StartRobot(i, robotArguments(i))) << field->error().toStdString();
    }
    void TearDown() override
    {
        if (fcs && fcs->state() != QProcess::NotRunning) {
            fcs->kill();
            fcs->waitForFinished(5000);
        }
    }

    // A file in the program's home folder, its folders made.
    void writeHomeFile(const QString& relative, const QByteArray& bytes)
    {
        const QString path = home.filePath(relative);
        ASSERT_TRUE(QFileInfo(path).dir().mkpath(QStringLiteral(".")));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write(bytes);
    }
    // Starts the program as fcs, its output and errors merged.
    void startProgram(const QStringList& arguments)
    {
        fcs = std::make_unique<QProcess>();
        fcs->setProcessEnvironment(RealProgram::Environment(home.path()));
        fcs->setProcessChannelMode(QProcess::MergedChannels);
        fcs->start(program, arguments);
        ASSERT_TRUE(fcs->waitForStarted(10000)) << fcs->errorString().toStdString();
    }
    // Polls done while the program runs, bounded.
    bool waitWhileRunning(const std::function<bool()>& done, int limitMs = 30000)
    {
        return pollUntil(done, limitMs, [this] { return fcs && fcs->state() == QProcess::Running; });
    }

    QString program;
    QTemporaryDir home;
    std::unique_ptr<NetnsField> field;
    std::unique_ptr<QProcess> fcs;
};
