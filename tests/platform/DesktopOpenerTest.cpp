// Opening a page with the desktop's handler: a handler that finds nothing to
// show it with is reported in words, one that shows it (or keeps running with
// the browser) is not, and the verdict never waits on the caller's thread.
#include "platform/DesktopOpener.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>

namespace {

// "xdg-open" on PATH replaced by a script: it notes its argument, then does what the case says.
class FakeOpener {
public:
    explicit FakeOpener(const QByteArray& body)
    {
        const QString script = dir.filePath(QStringLiteral("xdg-open"));
        QFile file(script);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\necho \"$1\" > \"$(dirname \"$0\")/asked\"\n" + body + "\n");
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        oldPath = qgetenv("PATH");
        qputenv("PATH", dir.path().toLocal8Bit() + ':' + oldPath);
    }
    ~FakeOpener() { qputenv("PATH", oldPath); }
    QByteArray asked() const
    {
        QFile file(dir.filePath(QStringLiteral("asked")));
        return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
    }

    QTemporaryDir dir;
    QByteArray oldPath;
};

TEST(DesktopOpener, TellsWhyAPageCouldNotBeShown)
{
    const struct {
        const char* what;
        const char* handler;
        const char* failure; // empty: none
    } cases[] = {
        {"shown", "exit 0", ""},
        {"no browser", "echo 'xdg-open: no method available' >&2; exit 3",
         "no web browser or other program was found to show it"},
        {"the browser failed", "exit 4", "the program that should show it failed"},
        {"a missing file", "exit 2", "the file is not there"},
        {"the browser runs in the foreground past the verdict", "sleep 3; exit 4", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeOpener opener(c.handler);
        QStringList failures;
        QObject context;
        QElapsedTimer t;
        t.start();
        DesktopOpener::Open(QUrl::fromLocalFile(QStringLiteral("/tmp/QRBReport.html")),
                            [&failures](const QString& why) { failures << why; }, &context, 400);
        EXPECT_LT(t.elapsed(), 300) << "the caller does not wait for the handler";
        // The verdict: the handler's own end, or the time it is given; the
        // watch is gone with it.
        while (t.elapsed() < 2500 && !QCoreApplication::instance()->findChildren<QProcess*>().isEmpty()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            QThread::msleep(10);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_LT(t.elapsed(), 2000) << "the verdict came";
        EXPECT_EQ(failures, *c.failure ? QStringList{QString::fromLatin1(c.failure)} : QStringList());
        EXPECT_EQ(opener.asked(), QByteArray("/tmp/QRBReport.html"));
    }
}

TEST(DesktopOpener, NoAnswerOnceTheAskerIsGone)
{
    FakeOpener opener("echo $$ > \"$(dirname \"$0\")/pid\"; sleep 0.2; exit 3");
    QStringList failures;
    {
        QObject context;
        DesktopOpener::Open(QUrl::fromLocalFile(QStringLiteral("/tmp/x.html")),
                            [&failures](const QString& why) { failures << why; }, &context, 2000);
    }
    // Until the handler has ended and was reaped (which its watcher does on
    // this thread, where the verdict would be given), then what that posted.
    QElapsedTimer t;
    t.start();
    const auto pid = [&opener] {
        QFile file(opener.dir.filePath(QStringLiteral("pid")));
        return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toInt() : 0;
    };
    while (t.elapsed() < 20000 && (pid() == 0 || ::kill(pid(), 0) == 0)) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(10);
    }
    ASSERT_NE(pid(), 0) << "the handler never ran";
    ASSERT_NE(::kill(pid(), 0), 0) << "the handler did not end";
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_TRUE(failures.isEmpty());
}

}
