#include "platform/DesktopOpener.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>

namespace {
// Runs the handler in the background and ends with its exit status, or with 0
// once it has run for the given time (a browser it started in the foreground
// then keeps running on its own, untouched when this shell ends).
const char* const kWatch =
    "\"$1\" \"$2\" & pid=$!; waited=0; "
    "while kill -0 \"$pid\" 2>/dev/null; do "
    "[ \"$waited\" -ge \"$3\" ] && exit 0; waited=$((waited + 100)); sleep 0.1; done; "
    "wait \"$pid\"";
}

QString DesktopOpener::Reason(int exitStatus)
{
    switch (exitStatus) {
    case 2: return QStringLiteral("the file is not there");
    case 3: return QStringLiteral("no web browser or other program was found to show it");
    case 4: return QStringLiteral("the program that should show it failed");
    default: return QStringLiteral("the desktop's opener ended with status %1").arg(exitStatus);
    }
}

void DesktopOpener::Open(const QUrl& url, Failed failed, QObject* context, int verdictMs)
{
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        if (!QDesktopServices::openUrl(url))
            failed(QStringLiteral("no program was found to show it"));
        return;
    }
    // The watch belongs to the application and goes when the verdict is in;
    // the verdict goes to the asker only while it lives.
    QObject* receiver = context ? context : QCoreApplication::instance();
    auto* watch = new QProcess(QCoreApplication::instance());
    // Its complaints still reach the terminal, and nothing the handler writes
    // later depends on this process.
    watch->setProcessChannelMode(QProcess::ForwardedChannels);
    watch->setProgram(QStringLiteral("/bin/sh"));
    watch->setArguments({QStringLiteral("-c"), QString::fromLatin1(kWatch), QStringLiteral("sh"), opener,
                         url.isLocalFile() ? url.toLocalFile() : url.toString(), QString::number(verdictMs)});
    QObject::connect(watch, &QProcess::finished, watch, &QObject::deleteLater);
    QObject::connect(watch, &QProcess::finished, receiver, [failed](int exitStatus, QProcess::ExitStatus how) {
        if (how != QProcess::NormalExit)
            failed(QStringLiteral("the desktop's opener was ended"));
        else if (exitStatus != 0)
            failed(Reason(exitStatus));
    });
    QObject::connect(watch, &QProcess::errorOccurred, receiver, [watch, failed](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        watch->deleteLater();
        failed(QStringLiteral("the desktop's opener could not be started"));
    });
    watch->start();
}
