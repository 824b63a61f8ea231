#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>

// The real tervofcs of this build, as the tests start it.
namespace RealProgram {

// The program beside the test programs' TERVANA_BIN_DIR.
inline QString Path()
{
    return qEnvironmentVariable("TERVANA_BIN_DIR") + QStringLiteral("/tervofcs");
}

// The environment it runs in: a home folder of its own, none of the user's
// folders or displays, no start-up dialogs, headless.
inline QProcessEnvironment Environment(const QString& home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home);
    env.insert("XDG_CONFIG_HOME", home + QStringLiteral("/.config"));
    env.insert("XDG_DATA_HOME", home + QStringLiteral("/.local/share"));
    env.insert("XDG_CONFIG_DIRS", home + QStringLiteral("/etc-xdg"));
    env.remove("XDG_DOCUMENTS_DIR");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("SDL_AUDIODRIVER", "dummy");
    env.insert("TERVANA_NO_STARTUP_DIALOGS", "1");
    return env;
}

// The tools the programs driven through their accessibility names need
// (tests/app/drive_tervofcs.py); empty when all are there, else the first missing.
inline QString MissingAccessibilityTool(const QString& python = QStringLiteral("/usr/bin/python3"))
{
    for (const char* tool : {"Xvfb", "dbus-run-session"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            return QString::fromLatin1(tool);
    QProcess probe;
    probe.start(python, {"-c", "import pyatspi"});
    if (!probe.waitForFinished(10000) || probe.exitCode() != 0)
        return QStringLiteral("python3-pyatspi");
    return {};
}

} // namespace RealProgram
