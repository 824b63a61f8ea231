#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

// One run of the real tervofcs for the pacing benchmark, driven through its
// accessibility names by tests/app/drive_tervofcs.py under a private session
// bus and its own Xvfb, as the field tests drive it: preferences and schedule
// of its own in a fresh home, the match started with its buttons.
class FieldProgramRun {
public:
    struct Setup {
        QString program;      // the tervofcs to run
        QString driverScript; // tests/app/drive_tervofcs.py
        int frequency = 30;   // control messages per second ("Joystick Frequency")
        int autonomousSeconds = 1; // as short as it goes
        int teleopSeconds = 20;
        int matches = 1; // in the schedule, each with the four teams 1001-1004
        QStringList extraArguments; // e.g. --monitor ADDR:PORT
        QString xvfbScreens;        // blank: one 1280x800 screen
        // A folder under "Documents" ("Tervana FCS", "Tervana FCS/Telemetry")
        // put on a tmpfs that is full before the program starts; empty for none.
        QString fullFolder;
    };

    explicit FieldProgramRun(Setup setup);
    ~FieldProgramRun();
    FieldProgramRun(const FieldProgramRun&) = delete;
    FieldProgramRun& operator=(const FieldProgramRun&) = delete;

    // Starts and waits (bounded) until the main window is on the bus.
    bool Start();
    QString error() const { return m_error; }
    qint64 pid() const { return m_pid; }
    // The program's resident memory now, in KiB; -1 once it is gone.
    long RssKiB() const;

    // A driver command and its answer ("pressed", "none", ...).
    QString Command(const QString& text, int limitMs = 40000);
    // SIGTERM through the driver, then the driver's own end.
    QString Finish();
    // The last part of what the driver and the program printed.
    QString Output();

private:
    QString AnswerLine(int limitMs);

    Setup m_setup;
    QTemporaryDir m_home;
    std::unique_ptr<QProcess> m_driver;
    qint64 m_pid = -1;
    QString m_error;
    QByteArray m_stderr;
};
