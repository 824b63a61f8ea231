// The scoring-server link as the program uses it: start-up, the main window's
// match loads, ticks, match-log rows and logos, the configuration dialog and
// Load From Server, against a real FTP server and a UDP receiver on loopback.

#include "tests/support/FakePlatformWindow.h"
#include "tests/support/FieldThreadHold.h"
#include "tests/support/FtpServerFixture.h"
#include "tests/support/Waiting.h"

#include "fcs/app/BusyWait.h"
#include "fcs/app/Competition.h"
#include "fcs/app/Configuration.h"
#include "fcs/app/DataFolders.h"
#include "fcs/app/DebugLog.h"
#include "fcs/app/NxtInformation.h"
#include "fcs/app/ScoringServerLink.h"
#include "fcs/app/TervoFCSApp.h"
#include "fcs/link/TeamEntry.h"
#include "fcs/schedule/MatchArray.h"
#include "fcs/schedule/SetupMatches.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <arpa/inet.h>
#include <atomic>
#include <cstring>
#include <dlfcn.h>
#include <netinet/in.h>
#include <set>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <gtest/gtest.h>

// ---- who reaches for the file service ------------------------------------------

// Every connection this process opens passes here on its way to the C
// library, so a test can tell which thread reached for the file service's
// port: the tick runs on the main thread, the transfers on the worker.
namespace {
std::atomic<int> watchedPort{0};
std::atomic<int> mainThreadConnects{0};
std::atomic<int> otherThreadConnects{0};
}

extern "C" int connect(int fd, const sockaddr* address, socklen_t length)
{
    using Connect = int (*)(int, const sockaddr*, socklen_t);
    static const Connect next = [] {
        Connect function = nullptr;
        void* symbol = ::dlsym(RTLD_NEXT, "connect");
        std::memcpy(&function, &symbol, sizeof function);
        return function;
    }();
    const int port = watchedPort.load();
    if (port != 0 && address && address->sa_family == AF_INET && length >= sizeof(sockaddr_in)) {
        sockaddr_in target;
        std::memcpy(&target, address, sizeof target);
        if (ntohs(target.sin_port) == port)
            ++(::syscall(SYS_gettid) == ::getpid() ? mainThreadConnects : otherThreadConnects);
    }
    return next(fd, address, length);
}

namespace {

// Counts the connections to one port from the main thread and from the others.
class ConnectWatch {
public:
    explicit ConnectWatch(quint16 port)
    {
        mainThreadConnects = 0;
        otherThreadConnects = 0;
        watchedPort = port;
    }
    ~ConnectWatch() { watchedPort = 0; }
    ConnectWatch(const ConnectWatch&) = delete;
    ConnectWatch& operator=(const ConnectWatch&) = delete;

    int uiThreadConnects() const { return mainThreadConnects; }
    int workerConnects() const { return otherThreadConnects; }
    // Until another thread has reached for the port; no events are handled meanwhile.
    bool waitForWorker(int boundMs = 10000) const
    {
        QElapsedTimer timer;
        timer.start();
        while (otherThreadConnects == 0 && timer.elapsed() < boundMs)
            QThread::msleep(2);
        return otherThreadConnects > 0;
    }
};

// Waits for what other threads do, without handling a single event.
template <typename Predicate>
bool waitWithoutEvents(Predicate done, int boundMs = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > boundMs)
            return false;
        QThread::msleep(2);
    }
    return true;
}

using Answer = Prompt::Answer;
const QString kUser = QStringLiteral("scorer");
const QString kPassword = QStringLiteral("s3cret!");

// Scoring transfers run on workers with their own time-outs: a longer bound.
bool pumpUntil(const std::function<bool()>& done, int boundMs = 10000)
{
    return ::pumpUntil(done, boundMs);
}

qint32 wordAt(const QByteArray& bytes, int offset)
{
    const auto b = [&](int i) { return quint32(static_cast<quint8>(bytes[offset + i])); };
    return static_cast<qint32>((b(0) << 24) | (b(1) << 16) | (b(2) << 8) | b(3));
}

QString scheduleFile()
{
    return QDir(qEnvironmentVariable("TERVANA_SOURCE_DIR")).filePath("tests/schedule/data/spreadsheet.csv");
}

struct ScoringApp : FakePlatformWindow {
    UdpCapture capture;

    void TearDown() override
    {
        window.reset();
        if (app)
            app->Shutdown();
        FakePlatformWindow::TearDown();
    }

    void integrate(quint16 ftpPort, const QString& password = kPassword)
    {
        store.writeInt("Preferences", "SS Integration", 1);
        store.writeString("Preferences", "SS IPAddr", QStringLiteral("127.0.0.1"));
        store.writeInt("Preferences", "SS FtpPort", ftpPort);
        store.writeInt("Preferences", "SS MsgPort", capture.port());
        store.writeInt("Preferences", "SS Key 1", 7);
        store.writeInt("Preferences", "SS Key 2", 8);
        store.writeInt("Preferences", "SS Division", 1);
        store.writeString("Preferences", "Username", kUser);
        store.writeString("Preferences", "Password", password);
    }
    void start(const QStringList& arguments = {}) { ASSERT_NO_FATAL_FAILURE(OpenProgram(AsStarted(arguments))); }
    void startWindow()
    {
        start({"--matches", scheduleFile()});
        OpenWindow();
    }
    // As the program runs: on its own clock, the field on a thread of its own.
    void startWindowOnItsOwnClock()
    {
        Options options = AsStarted({"--matches", scheduleFile()});
        options.ownClock = true;
        ASSERT_NO_FATAL_FAILURE(OpenProgram(options));
        OpenWindow();
        ASSERT_NE(window->fieldContext(), nullptr);
    }
    QString local(const QString& relative) const { return temp.dir.filePath(relative); }
    static void writeFile(const QString& path, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // The worker has posted its last answer before it counts as idle; one more
    // pass delivers it.
    bool transfersDone()
    {
        const bool done = pumpUntil([this] {
            return app->scoringLink()->transfersPending() == 0 && !app->scoringLink()->uploading();
        });
        QCoreApplication::processEvents();
        return done;
    }
    // Stray datagrams of the window's own timer, fired while a test pumped events.
    void drain()
    {
        while (!capture.next(20).isEmpty()) {
        }
    }
    QList<QMessageBox*> failureBoxes() const
    {
        return window->findChildren<QMessageBox*>(QStringLiteral("scoringServerFailure"));
    }
};

// ---- start-up and shutdown ---------------------------------------------------

TEST_F(ScoringApp, StartupConnectsAndOpensNoStartupLogAndShutdownJoinsTheWorker)
{
    FtpServerFixture server(kUser, kPassword);
    ASSERT_TRUE(server.running());
    integrate(server.port());
    start();
    ASSERT_NE(app->scoringLink(), nullptr);
    EXPECT_TRUE(app->integrationActive());
    EXPECT_TRUE(prompt.asked.isEmpty());
    EXPECT_FALSE(app->debugLog().isOpen()) << "per-match logs only, once a match is loaded";
    EXPECT_FALSE(QDir(local("documents/Tervana FCS/DebugLog")).exists()
                 && !QDir(local("documents/Tervana FCS/DebugLog")).isEmpty());

    app->Shutdown();
    EXPECT_EQ(app->scoringLink(), nullptr);
    EXPECT_FALSE(app->integrationActive());
    EXPECT_EQ(store.readInt("Preferences", "SS Integration", -1), 1);
    app.reset();
}

TEST_F(ScoringApp, UnreachableOrRefusingServerAtStartupAsksToTurnIntegrationOff)
{
    FtpServerFixture server(kUser, kPassword);
    ASSERT_TRUE(server.running());
    struct Case {
        const char* what;
        quint16 port;
        QString password;
        Answer answer;
        int savedIntegration;
    };
    const Case cases[] = {
        {"nothing listens, Yes", ClosedLoopbackPort(), kPassword, Answer::Yes, 0},
        {"nothing listens, No", ClosedLoopbackPort(), kPassword, Answer::No, 1},
        {"login refused, Yes", server.port(), QStringLiteral("wrong"), Answer::Yes, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        store.values.clear();
        prompt.asked.clear();
        prompt.answers = {c.answer};
        integrate(c.port, c.password);
        start();
        EXPECT_FALSE(app->integrationActive());
        ASSERT_EQ(prompt.asked.size(), 1);
        EXPECT_EQ(prompt.asked[0], QStringLiteral("Unable to connect to the scoring server 127.0.0.1. Would you "
                                                  "like to turn off scoring server integration ?"));
        EXPECT_TRUE(app->debugLog().isOpen()) << "without integration the start-up log is opened";
        app->Shutdown();
        EXPECT_EQ(store.readInt("Preferences", "SS Integration", -1), c.savedIntegration);
        app.reset();
    }
}

TEST_F(ScoringApp, TheMainWindowShowsWhetherScoringIsOffConnectedOrFailingAndWhy)
{
    FtpServerFixture server(kUser, kPassword);
    ASSERT_TRUE(server.running());
    struct Case {
        const char* what;
        int integration;
        QString password;
        QString shown;
        QString tip;
    };
    const Case cases[] = {
        {"off", 0, kPassword, QStringLiteral("Scoring server: off"), QStringLiteral("Scoring server: integration off")},
        {"connected", 1, kPassword, QStringLiteral("Scoring server: connected"),
         QStringLiteral("Scoring server: connected to 127.0.0.1")},
        {"login refused, integration kept", 1, QStringLiteral("wrong"), QStringLiteral("Scoring server: failing"),
         QStringLiteral("Scoring server 127.0.0.1 failing: login refused by the scoring server for user scorer")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        store.values.clear();
        prompt.answers = {Answer::No};
        integrate(server.port(), c.password);
        store.writeInt("Preferences", "SS Integration", c.integration);
        startWindow();
        auto* state = window->findChild<QLabel*>(QStringLiteral("scoringState"));
        ASSERT_NE(state, nullptr);
        EXPECT_EQ(state->text(), c.shown);
        EXPECT_EQ(state->toolTip(), c.tip);
        EXPECT_TRUE(state->isVisibleTo(window.get()));
        window.reset();
        app->Shutdown();
        app.reset();
    }

    // Connected, then uploads fail behind the window's back: the label follows
    // within its one-second refresh, with the count still to send.
    integrate(server.port());
    startWindow();
    ASSERT_TRUE(transfersDone());
    auto* state = window->findChild<QLabel*>(QStringLiteral("scoringState"));
    ASSERT_TRUE(server.setFaults(R"({"refuseLogin": true})"));
    writeFile(local("local/Tervana FCS/teamtimerlogo/0007.png"), "logo 7");
    window->scoringLogoApproval(0, true);
    ASSERT_TRUE(pumpUntil([&] { return state->text() == QStringLiteral("Scoring server: failing (1 to send)"); }, 5000))
        << state->text().toStdString();
    EXPECT_TRUE(state->toolTip().contains(QStringLiteral("login refused by the scoring server for user scorer")));
    ASSERT_TRUE(server.setFaults("{}"));
    clock.advance(30000);
    ASSERT_TRUE(pumpUntil([&] { return state->text() == QStringLiteral("Scoring server: connected"); }, 5000))
        << state->text().toStdString();
    EXPECT_EQ(server.read("icons/0007.png"), QByteArray("logo 7"));
}

TEST(BusyWaitTest, TheWindowKeepsItsEventsAndShowsTheBoxWhileTheWorkRuns)
{
    std::atomic<bool> release{false};
    bool boxSeen = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->objectName() == QLatin1String("busyBox") && widget->isVisible())
                boxSeen = true;
        if (boxSeen)
            release = true;
    });
    poll.start(10);
    QElapsedTimer bound;
    bound.start();
    // The work ends only once the UI thread has shown the box, or gives up after 10 s.
    RunWhileBusy(QStringLiteral("Connecting"), [&] {
        while (!release && bound.elapsed() < 10000)
            QThread::msleep(5);
    });
    EXPECT_TRUE(boxSeen);
}

TEST(ConnectWatchTest, TellsTheMainThreadFromTheOthers)
{
    const quint16 port = ClosedLoopbackPort();
    ASSERT_NE(port, 0);
    ConnectWatch watch(port);
    const auto reach = [port] {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        (void)::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        ::close(fd);
    };
    reach();
    std::thread other(reach);
    other.join();
    EXPECT_EQ(watch.uiThreadConnects(), 1);
    EXPECT_EQ(watch.workerConnects(), 1);
}

// ---- the main window ------------------------------------------------------------

TEST_F(ScoringApp, MatchLoadFetchesLogosAndRotatesThePerMatchDebugLog)
{
    FtpServerFixture server(kUser, kPassword);
    ASSERT_TRUE(server.running());
    ASSERT_TRUE(server.write("icons/0007.png", "PNG of team 0007"));
    integrate(server.port());
    startWindow();
    ASSERT_TRUE(app->integrationActive());

    // Match 1 (0007, 0023, 0456, 1234) was loaded by the window: its log is open.
    ASSERT_TRUE(app->debugLog().isOpen());
    EXPECT_EQ(app->debugLog().filePath(), local("local/Tervana FCS/DebugLog/FIELD1_020509_1_0.log"));
    ASSERT_TRUE(transfersDone());
    EXPECT_EQ(window->teamEntry(0).moduleName, QStringLiteral("0007"));
    QFile logo(local("local/Tervana FCS/teamtimerlogo/0007.png"));
    ASSERT_TRUE(logo.open(QIODevice::ReadOnly));
    EXPECT_EQ(logo.readAll(), QByteArray("PNG of team 0007"));
    EXPECT_TRUE(window->teamEntry(0).logoOnTimer) << "a logo fetched for a team in its position shows";
    EXPECT_FALSE(window->teamEntry(1).logoOnTimer) << "no logo on the server for 0023";
    EXPECT_TRUE(failureBoxes().isEmpty()) << "a team without a logo is no failure";

    // Load On Deck closes the log, uploads it, and opens the next match's.
    app->debugLog().LogEvent(-1, QStringLiteral("marker of match 1"));
    qobject_cast<QPushButton*>(window->control(189))->click();
    EXPECT_EQ(app->debugLog().filePath(), local("local/Tervana FCS/DebugLog/FIELD1_020509_2_1.log"));
    app->debugLog().Flush(); // the finished log goes up once it is written
    ASSERT_TRUE(transfersDone());
    EXPECT_TRUE(server.read("debugLog/FIELD1_020509_1_0.log").contains("marker of match 1"));
}

// The field takes the teams the boxes post on its own thread, later than the
// window asks the server for their logos: the logos fetched are those of the
// match just loaded, not of the one before (the field's thread is kept busy
// meanwhile, so that it cannot have taken them yet).
TEST_F(ScoringApp, OnItsOwnThreadTheFieldTakesTheTeamsLaterAndTheLoadedMatchsLogosAreFetched)
{
    FtpServerFixture server(kUser, kPassword);
    ASSERT_TRUE(server.running());
    ASSERT_TRUE(server.write("icons/0056.png", "PNG of team 0056"));
    integrate(server.port());
    ASSERT_NO_FATAL_FAILURE(startWindowOnItsOwnClock());
    ASSERT_TRUE(app->integrationActive());
    ASSERT_TRUE(transfersDone());
    {
        FieldThreadHold busy(window->fieldContext(), 3000);
        ASSERT_TRUE(busy.waitHeld());
        qobject_cast<QPushButton*>(window->control(189))->click(); // Load On Deck: match 2 (12, 34, 56, 78)
    }
    ASSERT_TRUE(transfersDone());
    QFile logo(local("local/Tervana FCS/teamtimerlogo/0056.png"));
    ASSERT_TRUE(logo.open(QIODevice::ReadOnly)) << "the logo of Blue 1 of the loaded match was not fetched";
    EXPECT_EQ(logo.readAll(), QByteArray("PNG of team 0056"));
    EXPECT_TRUE(pumpUntil([this] { return app->fieldFeed().latest()->positions[2].logoOnTimer; }))
        << "a logo fetched for a team in its position shows";
}

// A window slower than the field's tick (its thread held for a while) finds
// only the latest of each per-tick notification waiting, not one per tick:
// the time shown, the paint, the status datagram. Calls the window does
// nothing with are not queued at all.
TEST_F(ScoringApp, AWindowSlowerThanTheTickFindsOnlyTheLatestOfEachNotificationQueued)
{
    FtpServerFixture server(kUser, kPassword);
    ASSERT_TRUE(server.running());
    integrate(server.port());
    ASSERT_NO_FATAL_FAILURE(startWindowOnItsOwnClock());
    ASSERT_TRUE(app->integrationActive());
    ASSERT_TRUE(transfersDone());

    struct QueuedCalls : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::MetaCall)
                ++count;
            return false;
        }
    } calls;
    const quint64 ticksBefore = app->fieldFeed().latest()->sequence;
    QElapsedTimer held;
    held.start();
    QThread::msleep(1500); // the window busy: some 45 ticks of the field
    const qint64 heldMs = held.elapsed();
    qApp->installEventFilter(&calls);
    QCoreApplication::sendPostedEvents();
    qApp->removeEventFilter(&calls);
    const int ticks = static_cast<int>(heldMs / window->tickPeriodMs());
    EXPECT_LE(calls.count, 10) << "queued calls after " << ticks << " ticks (snapshots "
                               << app->fieldFeed().latest()->sequence - ticksBefore << ")";
    // The datagrams go on, one per tick the window ran.
    drain();
    ASSERT_TRUE(pumpUntil([this] { return !capture.next(200).isEmpty(); }, 5000)) << "no datagram after the hold";
}

TEST_F(ScoringApp, ApprovedLogosGoUpAndWithdrawnOnesAreRemoved)
{
    FtpServerFixture server(kUser, kPassword);
    ASSERT_TRUE(server.running());
    integrate(server.port());
    startWindow();
    ASSERT_TRUE(transfersDone());
    writeFile(local("local/Tervana FCS/teamtimerlogo/1234.png"), "logo 1234");

    window->scoringLogoApproval(3, true);
    ASSERT_TRUE(transfersDone());
    EXPECT_EQ(server.read("icons/1234.png"), QByteArray("logo 1234"));
    window->scoringLogoApproval(3, false);
    ASSERT_TRUE(transfersDone());
    EXPECT_FALSE(QFile::exists(server.path("icons/1234.png")));

    // A logo the module handed in goes up through the entry's hook.
    TeamEntry& blue2 = window->teamEntry(3);
    ASSERT_TRUE(blue2.timerLogoStored);
    blue2.timerLogoStored(blue2);
    ASSERT_TRUE(transfersDone());
    EXPECT_EQ(server.read("icons/1234.png"), QByteArray("logo 1234"));

    // Configuration OK sends every position's local logo, and only those.
    QFile::remove(server.path("icons/1234.png"));
    writeFile(local("local/Tervana FCS/teamtimerlogo/0456.png"), "logo 456");
    window->scoringConfigurationAccepted();
    ASSERT_TRUE(transfersDone());
    EXPECT_EQ(server.read("icons/1234.png"), QByteArray("logo 1234"));
    EXPECT_EQ(server.read("icons/0456.png"), QByteArray("logo 456"));
    EXPECT_FALSE(QFile::exists(server.path("icons/0023.png")));
}

TEST_F(ScoringApp, DetailsApprovalsReachTheServerOnlyWhenTheWindowChangedTheCopy)
{
    FtpServerFixture server(kUser, kPassword);
    ASSERT_TRUE(server.running());
    integrate(server.port());
    startWindow();
    ASSERT_TRUE(transfersDone());
    ASSERT_EQ(app->fieldFeed().latest()->positions[3].teamNumber, QStringLiteral("1234"));
    writeFile(local("local/Tervana FCS/teamlogo/1234.png"), "logo 1234");
    const QString copy = local("local/Tervana FCS/teamtimerlogo/1234.png");
    // Details' box as the operator leaves it, then OK.
    const auto details = [this](bool ticked) {
        window->ShowDetails(3);
        std::unique_ptr<CNXTInformation> dialog(window->findChild<CNXTInformation*>());
        ASSERT_NE(dialog, nullptr);
        qobject_cast<QCheckBox*>(dialog->control(229))->setChecked(ticked);
        dialog->accept();
        ASSERT_TRUE(transfersDone());
    };

    details(true);
    EXPECT_EQ(server.read("icons/1234.png"), QByteArray("logo 1234")) << "the approved copy goes up";
    details(false);
    EXPECT_FALSE(QFile::exists(copy));
    EXPECT_FALSE(QFile::exists(server.path("icons/1234.png"))) << "and is removed when withdrawn";

    // A withdrawal the disk refuses keeps the copy here and on the server.
    details(true);
    ASSERT_TRUE(QFile::remove(copy));
    ASSERT_TRUE(QDir().mkpath(copy + QStringLiteral("/inside")));
    prompt.asked.clear();
    details(false);
    EXPECT_TRUE(QFile::exists(server.path("icons/1234.png")));
    ASSERT_EQ(prompt.asked.size(), 1);
    EXPECT_TRUE(prompt.asked[0].startsWith(QStringLiteral("Unable to delete "))) << prompt.asked[0].toStdString();
    EXPECT_TRUE(window->teamEntry(3).logoOnTimer);
}

TEST_F(ScoringApp, IdleTicksSendOneDatagramEachAndUploadTheMatchLogAfterARow)
{
    FtpServerFixture server(kUser, kPassword);
    ASSERT_TRUE(server.running());
    integrate(server.port());
    startWindow();
    ASSERT_TRUE(transfersDone());

    tick();
    const QByteArray first = capture.next();
    ASSERT_EQ(first.size(), 68);
    EXPECT_EQ(wordAt(first, 0), 1000);
    EXPECT_EQ(wordAt(first, 4), 7);
    EXPECT_EQ(wordAt(first, 8), 8);
    EXPECT_EQ(wordAt(first, 12), 1);
    EXPECT_EQ(wordAt(first, 20), 1) << "Idle: period code 1";
    EXPECT_EQ(wordAt(first, 24), 0) << "Idle: phase code 0";
    EXPECT_EQ(wordAt(first, 28), 150000) << "teleop 120 s plus the 30 s shown";
    EXPECT_EQ(wordAt(first, 32), 1) << "match 1";
    EXPECT_EQ(wordAt(first, 36), 7);
    EXPECT_EQ(wordAt(first, 60), 1234);
    EXPECT_EQ(wordAt(first, 40), 2) << "a named, unconnected position reports its error level";

    TeamEntry& red1 = window->teamEntry(0);
    ASSERT_TRUE(red1.matchLog);
    red1.matchLog(red1);
    tick(); // 33 ms after the row: not yet settled
    EXPECT_FALSE(app->scoringLink()->matchLogUploadRunning());
    tick();
    tick();
    // Its answer comes back only through the event loop: the tick did not wait for it.
    EXPECT_TRUE(app->scoringLink()->matchLogUploadRunning()) << "queued; the tick went on";
    ASSERT_TRUE(transfersDone());
    const QByteArray uploaded = server.read("matchlog/FIELD1_020509_JRVMatch.csv");
    EXPECT_TRUE(uploaded.startsWith("\"Match#\",\"Time\"")) << uploaded.constData();
    EXPECT_EQ(app->scoringLink()->pendingMatchLogUpload(), 0);
    while (!capture.next(50).isEmpty()) {
    }
}

TEST_F(ScoringApp, AHungOrUnreachableServerNeverHoldsTheTick)
{
    FtpServerFixture server(kUser, kPassword);
    ASSERT_TRUE(server.running());
    SilentTcpListener silent;
    struct Case {
        const char* what;
        quint16 port;
        bool hangs; // the server takes the connection and never says a word
    };
    const Case cases[] = {
        {"hung", silent.port(), true},
        {"unreachable", ClosedLoopbackPort(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.port, 0);
        store.values.clear();
        integrate(server.port());
        startWindow();
        ASSERT_TRUE(transfersDone());
        drain();
        app->prefs().ssFtpPort = c.port; // the server hangs or is gone from here on
        ConnectWatch watch(c.port);

        TeamEntry& red1 = window->teamEntry(0);
        red1.matchLog(red1);
        // Nothing pumps events between these ticks: whatever the file service
        // does, its answer can only come back through the event loop.
        for (int i = 0; i < 5; ++i) {
            tick();
            EXPECT_EQ(capture.next().size(), 68) << "tick " << i;
        }
        EXPECT_TRUE(app->scoringLink()->matchLogUploadRunning()) << "queued by the third tick";
        // The worker reaches for the server; the tick never did.
        EXPECT_TRUE(watch.waitForWorker()) << "the worker never tried the server";
        if (!c.hangs) {
            // The worker has given up on the closed port, and still the tick
            // side knows nothing of it: it did not wait for the attempt.
            EXPECT_TRUE(waitWithoutEvents([this] { return app->scoringLink()->transfersPending() == 0; }));
            EXPECT_TRUE(app->scoringLink()->matchLogUploadRunning());
            EXPECT_TRUE(failureBoxes().isEmpty());
        }
        EXPECT_EQ(watch.uiThreadConnects(), 0) << "a transfer ran on the UI thread";

        if (c.hangs) {
            EXPECT_EQ(app->scoringLink()->transfersPending(), 1u);
        } else {
            ASSERT_TRUE(transfersDone());
            EXPECT_FALSE(app->scoringLink()->matchLogUploadRunning());
            ASSERT_EQ(failureBoxes().size(), 1);
            failureBoxes()[0]->close(); // the operator acknowledges it
            // The back-off, on the program's clock: idle ticks until just before
            // the retry is due try nothing; the first tick after it tries once.
            const qint32 retryAt = app->scoringLink()->serverRetry().nextAttemptAt();
            const int attempts = watch.workerConnects();
            while (ScoringServerRetry::elapsed(clock.nowMs() + 33, retryAt) > 0) {
                tick();
                EXPECT_EQ(capture.next().size(), 68);
                EXPECT_FALSE(app->scoringLink()->matchLogUploadRunning()) << "retried before the back-off";
            }
            QCoreApplication::processEvents();
            EXPECT_EQ(watch.workerConnects(), attempts);
            tick();
            EXPECT_EQ(capture.next().size(), 68);
            EXPECT_TRUE(app->scoringLink()->matchLogUploadRunning()) << "retried once the back-off passed";
            ASSERT_TRUE(transfersDone());
            EXPECT_GT(watch.workerConnects(), attempts);
            EXPECT_EQ(watch.uiThreadConnects(), 0);
            EXPECT_EQ(app->scoringLink()->serverRetry().delayMs(), 10000) << "the back-off doubles";
            for (QMessageBox* box : failureBoxes())
                EXPECT_FALSE(box->isVisible()) << "shown once, not per attempt";
        }
        window.reset();
        app->Shutdown();
        app.reset();
    }
}

TEST_F(ScoringApp, ARefusedUploadIsShownOnceInTheMainWindowAndLogged)
{
    FtpServerFixture server(kUser, kPassword, QStringLiteral("elr"));
    ASSERT_TRUE(server.running());
    integrate(server.port());
    startWindow();
    ASSERT_TRUE(transfersDone());
    writeFile(local("local/Tervana FCS/teamtimerlogo/0007.png"), "logo 7");
    writeFile(local("local/Tervana FCS/teamtimerlogo/0023.png"), "logo 23");

    window->scoringLogoApproval(0, true);
    window->scoringLogoApproval(1, true);
    ASSERT_TRUE(transfersDone());
    const QList<QMessageBox*> boxes = failureBoxes();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0]->isVisible());
    EXPECT_FALSE(boxes[0]->isModal()) << "the tick goes on behind it";
    EXPECT_TRUE(boxes[0]->text().startsWith(QStringLiteral("Scoring server upload of icons/0007.png failed")))
        << boxes[0]->text().toStdString();
    app->debugLog().Flush();
    QFile log(app->debugLog().filePath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray lines = log.readAll();
    EXPECT_TRUE(lines.contains("upload of icons/0007.png failed"));
    EXPECT_TRUE(lines.contains("upload of icons/0023.png failed"));
}

// ---- configuration dialog -----------------------------------------------------

TEST_F(ScoringApp, ReadConfigConnectsThroughTheLinkAndDefaultsTurnItOff)
{
    FtpServerFixture server(kUser, kPassword);
    ASSERT_TRUE(server.running());
    store.writeString("Preferences", "Username", kUser);
    store.writeString("Preferences", "Password", kPassword);
    startWindow();
    ASSERT_FALSE(app->integrationActive());

    const QString path = local("field.ssc");
    writeFile(path, QStringLiteral("MajorVersion 1\r\nUnknownKey 5\r\nIPAddr 127.0.0.1\r\n").toLatin1());
    {
        // An unknown key ends the block: the address after it is never read.
        prompt.answers = {Answer::Yes, Answer::No};
        CConfiguration dialog(app->prefs(), prompt, window->matchClock().settings(), kPassword,
                              window->scoringHooksForConfiguration(), window.get());
        dialog.setFileChooser([&](QWidget*) { return path; });
        qobject_cast<QPushButton*>(dialog.control(241))->click();
        EXPECT_FALSE(app->integrationActive());
        EXPECT_EQ(prompt.asked.size(), 2) << "asked to integrate, then to turn off the unreachable 0.0.0.0";
    }

    writeFile(path, QStringLiteral("Password %1\r\nIPAddr 127.0.0.1\r\nMessageKey 3, 4\r\nFTPport %2\r\n"
                                   "MessagePort %3\r\nEndConfig\r\n")
                        .arg(kPassword)
                        .arg(server.port())
                        .arg(capture.port())
                        .toLatin1());
    prompt.asked.clear();
    prompt.answers = {Answer::Yes};
    CConfiguration dialog(app->prefs(), prompt, window->matchClock().settings(), kPassword,
                          window->scoringHooksForConfiguration(), window.get());
    dialog.setFileChooser([&](QWidget*) { return path; });
    qobject_cast<QPushButton*>(dialog.control(241))->click();
    EXPECT_EQ(prompt.asked, QStringList{QStringLiteral("Would you like to integrate with the scoring server ?")});
    EXPECT_TRUE(app->integrationActive());
    EXPECT_EQ(app->prefs().ssIntegration, 1);
    EXPECT_EQ(app->prefs().ssKey1, 3);
    EXPECT_EQ(qobject_cast<QLabel*>(dialog.control(246))->text(),
              QStringLiteral("Connected to Scoring Server at 127.0.0.1."));
    tick();
    const QByteArray datagram = capture.next();
    ASSERT_EQ(datagram.size(), 68);
    EXPECT_EQ(wordAt(datagram, 4), 3);

    qobject_cast<QPushButton*>(dialog.control(240))->click(); // Defaults
    EXPECT_FALSE(app->integrationActive());
    EXPECT_EQ(app->prefs().ssIntegration, 0);
    EXPECT_EQ(qobject_cast<QLabel*>(dialog.control(246))->text(), QStringLiteral("Scoring Server integration is off"));
    tick();
    EXPECT_TRUE(capture.next(100).isEmpty()) << "no datagrams once integration is off";
}

// ---- Load From Server ---------------------------------------------------------

TEST_F(ScoringApp, LoadFromServerLoadsTheBarSeparatedScheduleAndRefusesEmptyOrBinaryFiles)
{
    FtpServerFixture server(kUser, kPassword);
    ASSERT_TRUE(server.running());
    QFile sample(QDir(qEnvironmentVariable("TERVANA_SOURCE_DIR")).filePath("tests/schedule/data/scoring-server.txt"));
    ASSERT_TRUE(sample.open(QIODevice::ReadOnly));
    const QByteArray bars = sample.readAll();
    integrate(server.port());
    startWindow();
    ASSERT_TRUE(transfersDone());
    ASSERT_TRUE(window->fetchServerMatches);

    struct Case {
        const char* what;
        QByteArray content;
        int rows; // -1: nothing loaded
        QString message;
    };
    const Case cases[] = {
        {"bar-separated list", bars, 3, QString()},
        {"empty", QByteArray(), -1, QStringLiteral("The file Matches.txt on the scoring server is empty.")},
        {"binary", QByteArray("1|1|1|\0\x01\x02", 9), -1,
         QStringLiteral("The file Matches.txt on the scoring server is not a text file.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(server.write("Matches.txt", c.content));
        prompt.asked.clear();
        MatchFileSettings lengths{30, 120, 30, kPassword};
        CSetupMatches dialog(app->matchList(),
                             {prompt, lengths, [this] { return app->integrationActive(); },
                              window->fetchServerMatches, app->scoringLink()->MatchListLocalPath()},
                             window.get());
        dialog.setFieldChooser([] { return FieldAllocation{1, 0}; });
        dialog.UpdateCommandStates();
        EXPECT_TRUE(dialog.control(111)->isEnabled());
        const int before = dialog.table().rowCount();
        dialog.OnLoadFromServer();
        if (c.rows >= 0) {
            EXPECT_EQ(dialog.table().rowCount(), c.rows);
            EXPECT_EQ(dialog.table().cell(0, MatchTable::Red1), QStringLiteral("0011"));
        } else {
            EXPECT_EQ(dialog.table().rowCount(), before);
            ASSERT_EQ(prompt.asked.size(), 1);
            EXPECT_TRUE(prompt.asked[0].endsWith(c.message)) << prompt.asked[0].toStdString();
        }
    }
}

TEST_F(ScoringApp, LoadFromServerWithTheServerGoneShowsTheMaskedLoginFailure)
{
    auto server = std::make_unique<FtpServerFixture>(kUser, kPassword);
    ASSERT_TRUE(server->running());
    integrate(server->port());
    startWindow();
    ASSERT_TRUE(transfersDone());
    server.reset();

    MatchFileSettings lengths{30, 120, 30, kPassword};
    CSetupMatches dialog(app->matchList(),
                         {prompt, lengths, [this] { return app->integrationActive(); },
                          window->fetchServerMatches, app->scoringLink()->MatchListLocalPath()},
                         window.get());
    dialog.OnLoadFromServer();
    ASSERT_EQ(prompt.asked.size(), 1);
    EXPECT_TRUE(prompt.asked[0].startsWith(QStringLiteral("Failed to connect to FTP Server: 127.0.0.1 for "
                                                          "user=scorer pass=******")))
        << prompt.asked[0].toStdString();
    EXPECT_FALSE(prompt.asked[0].contains(kPassword));
}

// ---- a whole match --------------------------------------------------------------

TEST_F(ScoringApp, AWholeMatchLeavesItsLogsAndLogosOnTheServerAndOneDatagramPerTick)
{
    auto server = std::make_unique<FtpServerFixture>(kUser, kPassword);
    ASSERT_TRUE(server->running());
    ASSERT_TRUE(server->write("icons/0023.png", "logo 23 from the server"));
    integrate(server->port());
    store.writeInt("Preferences", "Autonomous Time Limit", 1);
    store.writeInt("Preferences", "Teleop Time Limit", 2);
    store.writeInt("Preferences", "Warn End of Match Limit", 1);
    startWindow();
    ASSERT_TRUE(app->integrationActive());
    ASSERT_TRUE(transfersDone());
    writeFile(local("local/Tervana FCS/teamtimerlogo/1234.png"), "logo 1234");
    window->scoringLogoApproval(3, true);

    int ticks = 0;
    int datagrams = 0;
    std::set<qint32> phaseCodes;
    const auto runTick = [&] {
        tick();
        ++ticks;
        const QByteArray got = capture.next(500);
        if (got.size() == 68 && wordAt(got, 0) == 1000 && wordAt(got, 32) == 1) {
            ++datagrams;
            phaseCodes.insert(wordAt(got, 24));
        }
    };
    drain(); // from here on only the test ticks: nothing pumps events until the match is over
    runTick();
    window->matchClock().StartMatch();
    for (int i = 0; i < 400 && window->matchClock().phase() != MatchPhase::Waiting; ++i)
        runTick();
    ASSERT_EQ(window->matchClock().phase(), MatchPhase::Waiting)
        << "ticks " << ticks << " datagrams " << datagrams << " prompts " << prompt.asked.join('|').toStdString();
    window->matchClock().StartMatch(); // Continue
    bool ended = false;
    for (int i = 0; i < 400 && !ended; ++i) {
        runTick();
        ended = window->matchClock().phase() == MatchPhase::Idle;
    }
    ASSERT_TRUE(ended);
    for (int i = 0; i < 5; ++i) // the rows settle, then the idle tick queues the upload
        runTick();
    EXPECT_EQ(datagrams, ticks) << "one well-formed datagram per tick";
    EXPECT_TRUE(capture.next(50).isEmpty()) << "and no more";
    app->debugLog().Flush(); // the match's finished log goes up once it is written
    ASSERT_TRUE(transfersDone());
    // Idle, autonomous, waiting, tele-operated, end game, and the tick the match ended.
    for (const qint32 code : {0, 1, 16, 17, 32, 64})
        EXPECT_TRUE(phaseCodes.count(code)) << "phase code " << code;

    const QByteArray matchLog = server->read("matchlog/FIELD1_020509_JRVMatch.csv");
    EXPECT_EQ(matchLog.count("\"Played\""), 4) << matchLog.constData();
    const QByteArray debugLog = server->read("debugLog/FIELD1_020509_1_0.log");
    EXPECT_TRUE(debugLog.contains("Start Autonomous mode"));
    EXPECT_TRUE(debugLog.contains("End match"));
    EXPECT_EQ(server->read("icons/1234.png"), QByteArray("logo 1234"));
    QFile fetched(local("local/Tervana FCS/teamtimerlogo/0023.png"));
    ASSERT_TRUE(fetched.open(QIODevice::ReadOnly));
    EXPECT_EQ(fetched.readAll(), QByteArray("logo 23 from the server"));
    EXPECT_TRUE(failureBoxes().isEmpty());

    // The server goes away mid-event: the next match loads and plays its ticks,
    // and all it costs is one message.
    server.reset();
    drain();
    qobject_cast<QPushButton*>(window->control(189))->click(); // Load On Deck
    ticks = datagrams = 0;
    for (int i = 0; i < 30; ++i) {
        tick();
        ++ticks;
        const QByteArray got = capture.next();
        datagrams += got.size() == 68 && wordAt(got, 32) == 2 ? 1 : 0;
    }
    ASSERT_TRUE(transfersDone());
    EXPECT_EQ(datagrams, ticks);
    ASSERT_EQ(failureBoxes().size(), 1);
    EXPECT_TRUE(failureBoxes()[0]->text().contains(QStringLiteral("pass=******")));
    EXPECT_TRUE(app->integrationActive()) << "integration is not re-examined while active";
}

} // namespace

namespace {

TEST(PerMatchDebugLogName, AMatchNumberCannotLeadTheLogOutOfItsFolder)
{
    TempFolders temp;
    FakeClock clock;
    FixedWallClock wall;
    DataFolders folders(temp.folders());
    DebugLog log(clock, wall, folders);
    QStringList uploads;
    log.setIdentity(QStringLiteral("FIELD1_020509"));
    log.setIntegrationActive(true);
    log.setUploader([&](const QString&, const QString& remote) { uploads << remote; });
    const QString number = QStringLiteral("../../x/1\\2");
    log.RotateMatchLog(&number);
    ASSERT_TRUE(log.isOpen());
    EXPECT_EQ(log.filePath(), temp.dir.filePath("local/Tervana FCS/DebugLog/FIELD1_020509_.._.._x_1_2_0.log"));
    log.CloseMatchLog();
    log.Flush();
    EXPECT_EQ(uploads, QStringList{QStringLiteral("debugLog/FIELD1_020509_.._.._x_1_2_0.log")});
}

} // namespace
