// The field monitor's web server on loopback, fed by a feed the test
// publishes to: its pages and API, the refusal of everything but GET, the
// viewer limit, the live feed's pace and the dropping of a viewer that does
// not read.
#include "tests/monitor/MonitorClient.h"

#include "fcs/core/FieldSnapshotFeed.h"
#include "fcs/monitor/FieldStateJson.h"
#include "fcs/monitor/MonitorServer.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace monitor_client;

const QString kHost = QStringLiteral("127.0.0.1");

// Builds a teleop snapshot with 83400 ms left in match Q12, where every position has distinct
// values. For example, position 2 gets battery 8002, round trip 5, 200 messages sent and program
// Drive2.rxe. The status text holds CR LF and HTML tags, so the checks can confirm they pass
// through unchanged. Position 2 is also e-stopped, and position 3's second driver is lost.
FieldSnapshot sampleField()
{
    FieldSnapshot s;
    s.phase = MatchPhase::TeleopRunning;
    s.modeText = QStringLiteral("Teleop");
    s.timeLeftMs = 83400;
    s.clockStyle = TimerStyle::Teleop;
    s.matchNumber = QStringLiteral("Q12");
    for (int t = 0; t < 4; ++t) {
        PositionSnapshot& p = s.positions[size_t(t)];
        p.team = QString::number(1001 + t);
        p.link = LinkState::Linked;
        p.statusText = QStringLiteral("NXT Battery: 8.%1V\r\nModule <b>Battery</b>: 12.0V").arg(t);
        p.statusLevel = StatusGood;
        p.brickBatteryMv = 8000 + t;
        p.moduleBatteryMv = 12000 + t;
        p.roundTripMs = 3 + t;
        p.messagesSent = 100 * t;
        p.messagesLost = t;
        p.stopFlag = false;
        p.program = QStringLiteral("Drive%1.rxe").arg(t);
        p.programRunning = true;
        p.drivers = {DriverPresence::Active, t == 3 ? DriverPresence::Lost : DriverPresence::Idle};
    }
    s.positions[2].eStop = true;
    s.positions[2].stopFlag = true;
    return s;
}

// The server is declared after the feed it is built from, so it is destroyed first.
struct MonitorServerTest : ::testing::Test {
    FieldSnapshotFeed feed;
    std::unique_ptr<MonitorServer> server;

    // Port 0 lets the system choose a free port, and port() reads back the one bound. A failed
    // Start reports the server's own error text.
    void start(ViewerGate::Limits limits = {}, const QString& telemetryFolder = {})
    {
        server = std::make_unique<MonitorServer>(feed, limits, telemetryFolder);
        ASSERT_TRUE(server->Start(MonitorAddress{QHostAddress(kHost), 0}))
            << server->error().toStdString();
        ASSERT_NE(server->port(), 0);
    }
    quint16 port() const { return server->port(); }
    // Until the server's own count reaches the number, bounded.
    bool waitForViewers(int viewers, int limitMs = 5000)
    {
        QElapsedTimer t;
        t.start();
        while (server->counters().viewers != viewers && t.elapsed() < limitMs)
            QThread::msleep(10);
        return server->counters().viewers == viewers;
    }
};

TEST_F(MonitorServerTest, ServesItsPagesAndTheStateAsJson)
{
    feed.publish(sampleField());
    MatchListSnapshot list;
    list.currentIndex = 1;
    // Q12 has three red teams and an empty third blue slot. The JSON blue list below has only two
    // entries, so the empty slot is left out.
    list.matches.push_back({"Q11", {"1001", "1002", ""}, {"1003", "1004", ""}, 0, 1});
    list.matches.push_back({"Q12", {"1004", "1003", "1005"}, {"1002", "1001", ""}, 2, 0});
    feed.publishMatches(list);
    start();

    struct Page {
        const char* path;
        const char* type;
        const char* contains;
    };
    // Each row gives a path, the prefix its Content-Type must have, and a marker its body must
    // contain.
    const Page pages[] = {
        {"/", "text/html", "id=\"position-card\""},
        {"/audience", "text/html", "<body class=\"audience\">"},
        {"/audience?overlay=1", "text/html", "<body class=\"audience overlay\">"},
        {"/monitor.js", "text/javascript", "new WebSocket"},
        {"/monitor.css", "text/css", "body.overlay"},
        {"/favicon.svg", "image/svg+xml", "<svg"},
        {"/api/state", "application/json", "\"version\":1"},
        {"/api/matches", "application/json", "\"matches\""},
    };
    for (const Page& page : pages) {
        const HttpReply reply = get(kHost, port(), page.path);
        EXPECT_EQ(reply.status, 200) << page.path;
        EXPECT_TRUE(reply.header("Content-Type").startsWith(page.type)) << page.path << ": " << reply.header("Content-Type").toStdString();
        EXPECT_TRUE(reply.body.contains(page.contains)) << page.path;
        // Every page carries an exact Content-Length, says Connection: close, and sends a
        // Content-Security-Policy that allows only its own origin.
        EXPECT_EQ(reply.header("Content-Length").toInt(), reply.body.size()) << page.path;
        EXPECT_EQ(reply.header("Connection"), "close") << page.path;
        EXPECT_TRUE(reply.header("Content-Security-Policy").contains("default-src 'self'")) << page.path;
    }
    // Nothing on a page is fetched from another host.
    for (const char* path : {"/", "/audience", "/monitor.js", "/monitor.css"}) {
        const QByteArray body = get(kHost, port(), path).body;
        EXPECT_FALSE(body.contains("http://") || body.contains("https://") || body.contains("//cdn"))
            << path;
    }

    const QJsonObject state = get(kHost, port(), "/api/state").json();
    // The served state is the same object the serializer makes from the feed's latest snapshot.
    EXPECT_EQ(state, FieldStateJson::field(*feed.latest()));
    EXPECT_EQ(state["phase"].toString(), "teleop");
    // 83400 ms is shown as "01:24", so a part of a second counts as a whole one.
    EXPECT_EQ(state["clock"].toString(), "01:24");
    EXPECT_EQ(state["match"].toString(), "Q12");
    EXPECT_TRUE(state["robotsEnabled"].toBool());
    const QJsonArray positions = state["positions"].toArray();
    ASSERT_EQ(positions.size(), 4);
    const QJsonObject blue1 = positions[2].toObject();
    // Position index 2 is named "Blue 1" and belongs to the blue alliance.
    EXPECT_EQ(blue1["name"].toString(), "Blue 1");
    EXPECT_EQ(blue1["alliance"].toString(), "blue");
    EXPECT_EQ(blue1["team"].toString(), "1003");
    EXPECT_EQ(blue1["link"].toString(), "linked");
    // The status text arrives unchanged, with its CR LF and its tags intact.
    EXPECT_EQ(blue1["statusText"].toString(), QStringLiteral("NXT Battery: 8.2V\r\nModule <b>Battery</b>: 12.0V"));
    EXPECT_EQ(blue1["brickBatteryMv"].toInt(), 8002);
    EXPECT_EQ(blue1["roundTripMs"].toInt(), 5);
    EXPECT_EQ(blue1["messagesSent"].toInt(), 200);
    EXPECT_TRUE(blue1["eStop"].toBool());
    EXPECT_TRUE(blue1["stopFlag"].toBool());
    EXPECT_EQ(blue1["program"].toString(), "Drive2.rxe");
    EXPECT_EQ(positions[3].toObject()["drivers"].toArray(), QJsonArray({"active", "lost"}));

    const QJsonObject matches = get(kHost, port(), "/api/matches").json();
    EXPECT_EQ(matches["version"].toInt(), FieldStateJson::kVersion);
    const QJsonArray rows = matches["matches"].toArray();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].toObject()["status"].toString(), "played");
    EXPECT_FALSE(rows[0].toObject()["current"].toBool());
    EXPECT_TRUE(rows[1].toObject()["current"].toBool());
    EXPECT_EQ(rows[1].toObject()["red"].toArray(), QJsonArray({"1004", "1003", "1005"}));
    EXPECT_EQ(rows[1].toObject()["blue"].toArray(), QJsonArray({"1002", "1001"}));

    // An unknown path gives 404, and /ws fetched without a WebSocket upgrade gives 400.
    EXPECT_EQ(get(kHost, port(), "/nothing-here").status, 404);
    EXPECT_EQ(get(kHost, port(), "/ws").status, 400) << "the feed is a WebSocket";
}

// The last match's report and the telemetry folder's files, read-only;
// nothing outside the folder, however the path is written.
TEST_F(MonitorServerTest, ServesTheTelemetryFolderAndNothingBesideIt)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QDir dir(home.path());
    ASSERT_TRUE(dir.mkdir("Telemetry"));
    const QString folder = dir.filePath("Telemetry");
    // Writes the file, then reopens it and sets its modification time ageSeconds in the past. The
    // newest report is chosen by this time.
    auto write = [](const QString& path, const QByteArray& bytes, int ageSeconds) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds), QFileDevice::FileModificationTime));
    };
    // The two reports are 600 s and 60 s old. The text file, the hidden file and the link target
    // are newer still, so a redirect to Q12 shows that none of them counts as a report.
    write(folder + "/Q11-2026-12-13-101500.html", "<html>Q11 report</html>", 600);
    write(folder + "/Q12-2026-12-13-103000.html", "<html><style>svg{}</style>Q12 report</html>", 60);
    write(folder + "/Q12-2026-12-13-103000.csv", "time_s,phase\r\n", 60);
    write(folder + "/notes.txt", "not a report", 10);
    write(folder + "/.hidden.html", "hidden", 10);
    write(dir.filePath("secret.html"), "outside the folder", 10);
    write(dir.filePath("Telemetry.html"), "beside the folder", 10);
    // A symbolic link inside the folder that points to a file outside it.
    ASSERT_TRUE(QFile::link(dir.filePath("secret.html"), folder + "/link.html"));
    start({}, folder);

    // /telemetry, with or without a trailing slash, redirects with 302 to the newest report.
    const HttpReply latest = get(kHost, port(), "/telemetry");
    EXPECT_EQ(latest.status, 302);
    EXPECT_EQ(latest.header("Location"), "/telemetry/Q12-2026-12-13-103000.html") << "the newest report";
    EXPECT_EQ(get(kHost, port(), "/telemetry/").header("Location"), "/telemetry/Q12-2026-12-13-103000.html");

    struct Case {
        const char* path;
        int status;
        const char* type;
        const char* body;
    };
    // Traversal written raw, percent-encoded in either case, with a backslash, as an absolute or
    // double-slashed path, into a subfolder, or with an encoded NUL all get 404 as plain text. So
    // do the link, the hidden file and the non-report file.
    const Case cases[] = {
        {"/telemetry/Q12-2026-12-13-103000.html", 200, "text/html", "Q12 report"},
        {"/telemetry/Q11-2026-12-13-101500.html", 200, "text/html", "Q11 report"},
        {"/telemetry/Q12-2026-12-13-103000.csv", 200, "text/csv", "time_s,phase"},
        {"/telemetry/notes.txt", 404, "text/plain", ""},
        {"/telemetry/.hidden.html", 404, "text/plain", ""},
        {"/telemetry/link.html", 404, "text/plain", ""},
        {"/telemetry/missing.html", 404, "text/plain", ""},
        {"/telemetry/../secret.html", 404, "text/plain", ""},
        {"/telemetry/..%2Fsecret.html", 404, "text/plain", ""},
        {"/telemetry/%2e%2e/secret.html", 404, "text/plain", ""},
        {"/telemetry/%2E%2E%2Fsecret.html", 404, "text/plain", ""},
        {"/telemetry/..%5Csecret.html", 404, "text/plain", ""},
        {"/telemetry/%2Fetc%2Fpasswd", 404, "text/plain", ""},
        {"/telemetry//etc/passwd", 404, "text/plain", ""},
        {"/telemetry/sub/Q12-2026-12-13-103000.html", 404, "text/plain", ""},
        {"/telemetry.html", 404, "text/plain", ""},
        {"/telemetry/Q12-2026-12-13-103000.html%00.txt", 404, "text/plain", ""},
    };
    for (const Case& c : cases) {
        const HttpReply reply = get(kHost, port(), c.path);
        EXPECT_EQ(reply.status, c.status) << c.path;
        EXPECT_TRUE(reply.header("Content-Type").startsWith(c.type)) << c.path << ": " << reply.header("Content-Type").toStdString();
        EXPECT_TRUE(reply.body.contains(c.body)) << c.path;
        // No reply may carry the contents of the files outside the folder, or text from a system
        // password file.
        EXPECT_FALSE(reply.body.contains("outside the folder") || reply.body.contains("beside the folder")
                     || reply.body.contains("root:")) << c.path;
    }
    // A report is a page of its own: no script, nothing fetched.
    const HttpReply report = get(kHost, port(), "/telemetry/Q12-2026-12-13-103000.html");
    // A report's policy starts from allowing nothing and grants no scripts.
    EXPECT_TRUE(report.header("Content-Security-Policy").startsWith("default-src 'none'"));
    EXPECT_FALSE(report.header("Content-Security-Policy").contains("script-src"));
    // Read-only like every other address.
    EXPECT_EQ(request(kHost, port(), "PUT", "/telemetry/Q12-2026-12-13-103000.csv", "x").status, 405);
    EXPECT_EQ(request(kHost, port(), "DELETE", "/telemetry/Q12-2026-12-13-103000.csv", "").status, 405);
    QFile csv(folder + "/Q12-2026-12-13-103000.csv");
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    EXPECT_EQ(csv.readAll(), "time_s,phase\r\n");
    // The monitor's own page links to it.
    EXPECT_TRUE(get(kHost, port(), "/").body.contains("href=\"/telemetry\""));
}

TEST_F(MonitorServerTest, WithoutAReportTheTelemetryLinkSaysSo)
{
    QTemporaryDir empty;
    // Three folders are tried: none given, an empty one, and one that does not exist. Each must
    // give 404 with the message. The server is reset after each so the next start binds afresh.
    for (const QString& folder : {QString(), empty.path(), empty.filePath("never-made")}) {
        start({}, folder);
        const HttpReply reply = get(kHost, port(), "/telemetry");
        EXPECT_EQ(reply.status, 404) << folder.toStdString();
        EXPECT_TRUE(reply.body.contains("No match has been recorded yet.")) << folder.toStdString();
        server.reset();
    }
}

TEST_F(MonitorServerTest, RefusesEverythingButGet)
{
    start();
    // Six methods on five paths, including HEAD and unknown paths, all get 405 with Allow: GET.
    for (const char* method : {"POST", "PUT", "DELETE", "PATCH", "HEAD", "OPTIONS"}) {
        for (const char* path : {"/", "/api/state", "/api/matches", "/ws", "/nothing-here"}) {
            const HttpReply reply = request(kHost, port(), method, path, "{\"phase\":\"idle\"}");
            EXPECT_EQ(reply.status, 405) << method << ' ' << path;
            EXPECT_EQ(reply.header("Allow"), "GET") << method << ' ' << path;
        }
    }
    // Nothing was published in this test, so a sequence still at 0 shows the requests changed
    // nothing.
    EXPECT_EQ(feed.latest()->sequence, 0u) << "nothing was changed";
    EXPECT_EQ(get(kHost, port(), "/api/state").status, 200) << "still serving";
}

TEST_F(MonitorServerTest, TheLiveFeedPushesChangesOnlyAndAtMostTenASecond)
{
    FieldSnapshot s = sampleField();
    feed.publish(s);
    start();
    WebSocket viewer(kHost, port());
    ASSERT_TRUE(viewer.upgraded()) << viewer.handshakeReply().raw.toStdString();
    // A viewer receives the current snapshot as soon as it joins.
    const auto first = viewer.next();
    ASSERT_TRUE(first) << "a newcomer sees the field at once";
    EXPECT_EQ(QJsonDocument::fromJson(*first).object(), FieldStateJson::field(*feed.latest()));

    // Nothing changed: nothing comes.
    EXPECT_FALSE(viewer.next(400));

    // A change every 10 ms for a second: at most ten pushes a second, the last one the latest.
    QElapsedTimer t;
    t.start();
    int published = 0;
    // Publishes a new time every 10 ms for one second, about a hundred changes.
    while (t.elapsed() < 1000) {
        s.timeLeftMs -= 10;
        feed.publish(s);
        ++published;
        QThread::msleep(10);
    }
    const qint64 elapsed = t.elapsed();
    int pushes = 0;
    QJsonObject last;
    while (const auto message = viewer.next(300)) {
        ++pushes;
        last = QJsonDocument::fromJson(*message).object();
    }
    EXPECT_GT(published, 20);
    EXPECT_GE(pushes, 3) << "the feed keeps up";
    // Bounds the pushes by the push interval over the publishing time plus the 300 ms drain. If
    // the interval is 100 ms and publishing took 1005 ms, at most 1305 / 100 + 1 = 14 pushes may
    // arrive.
    EXPECT_LE(pushes, int((elapsed + 300) / MonitorService::kPushIntervalMs) + 1);
    // The last push carries the final time, so rate limiting never loses the latest state.
    EXPECT_EQ(last["timeLeftMs"].toInt(), s.timeLeftMs) << "the latest state arrives";

    // A WebSocket anywhere else than /ws is closed.
    WebSocket elsewhere(kHost, port(), "/api/state");
    // If an upgrade outside /ws is accepted at all, the server must send nothing and then close
    // it.
    if (elsewhere.upgraded()) {
        EXPECT_FALSE(elsewhere.next(2000));
        EXPECT_TRUE(elsewhere.closedByServer());
    }
}

TEST_F(MonitorServerTest, TheSixtyFifthViewerIsTurnedAway)
{
    feed.publish(sampleField());
    start();
    std::vector<std::unique_ptr<WebSocket>> viewers;
    // Sixty-four viewers fill the default limit, and each receives its first snapshot.
    for (int i = 0; i < 64; ++i) {
        viewers.push_back(std::make_unique<WebSocket>(kHost, port()));
        ASSERT_TRUE(viewers.back()->upgraded()) << "viewer " << i + 1;
        ASSERT_TRUE(viewers.back()->next()) << "viewer " << i + 1;
    }
    ASSERT_TRUE(waitForViewers(64)) << server->counters().viewers;

    // Once the limit is reached, a plain page is refused with 503 and a Retry-After. The WebSocket
    // handshake is refused with 503 as well.
    const HttpReply page = get(kHost, port(), "/");
    EXPECT_EQ(page.status, 503);
    EXPECT_FALSE(page.header("Retry-After").isEmpty());
    EXPECT_EQ(page.header("X-Content-Type-Options"), "nosniff");
    EXPECT_TRUE(page.header("Content-Security-Policy").startsWith("default-src 'none'"));
    WebSocket sixtyFifth(kHost, port());
    EXPECT_FALSE(sixtyFifth.upgraded());
    EXPECT_EQ(sixtyFifth.handshakeReply().status, 503);

    // The viewers in still get every change.
    FieldSnapshot s = sampleField();
    s.positions[0].team = QStringLiteral("2001");
    // A change of one team must reach all 64 viewers still connected.
    feed.publish(s);
    for (auto& viewer : viewers) {
        const auto message = viewer->next();
        ASSERT_TRUE(message);
        EXPECT_TRUE(message->contains("\"2001\""));
    }

    // One leaves: a newcomer is served again.
    viewers.pop_back();
    ASSERT_TRUE(waitForViewers(63)) << server->counters().viewers;
    EXPECT_EQ(get(kHost, port(), "/api/state").status, 200);
    WebSocket newcomer(kHost, port());
    EXPECT_TRUE(newcomer.upgraded());
}

TEST_F(MonitorServerTest, AViewerThatStopsReadingIsDropped)
{
    ViewerGate::Limits limits;
    // Each push carries at least 3000 bytes of status text. About six unread pushes therefore
    // exceed the 16 KiB backlog, on top of what the socket buffers hold.
    limits.maxBacklogBytes = 16 * 1024;
    FieldSnapshot s = sampleField();
    // A large status text makes each push large, so the backlog fills in a few seconds.
    s.positions[0].statusText = QString(3000, QLatin1Char('x'));
    feed.publish(s);
    start(limits);

    WebSocket reader(kHost, port());
    WebSocket stalled(kHost, port(), "/ws", 4096);
    ASSERT_TRUE(reader.upgraded());
    ASSERT_TRUE(stalled.upgraded());
    ASSERT_TRUE(reader.next());

    QElapsedTimer t;
    t.start();
    int received = 0;
    // Publishes roughly every 150 ms, the reader's wait, until one viewer has been dropped or 20 s
    // pass. The reader's receipts are counted to show it kept up.
    while (server->counters().droppedSlow == 0 && t.elapsed() < 20000) {
        s.timeLeftMs -= 100;
        feed.publish(s);
        if (reader.next(150))
            ++received;
    }
    EXPECT_EQ(server->counters().droppedSlow, 1) << "after " << t.elapsed() << " ms";
    EXPECT_GT(received, 5);
    // The one that kept reading is still served.
    s.positions[1].team = QStringLiteral("3002");
    feed.publish(s);
    std::optional<QByteArray> latest;
    while (const auto message = reader.next(500))
        latest = message;
    ASSERT_TRUE(latest);
    EXPECT_TRUE(latest->contains("\"3002\""));
    EXPECT_FALSE(reader.closedByServer());
    // The stalled one finds its connection closed once it looks.
    EXPECT_TRUE(stalled.drainUntilClosed(1000, 10000));
    EXPECT_TRUE(waitForViewers(1));
}

TEST_F(MonitorServerTest, RequestsThatNeverEndOrGrowWithoutBoundAreCut)
{
    ViewerGate::Limits limits;
    // Headers that never end with a blank line must be cut within the 600 ms request timeout.
    limits.requestTimeoutMs = 600;
    start(limits);
    // Headers that never end.
    const int slow = connectTo(kHost, port());
    ASSERT_GE(slow, 0);
    sendAll(slow, "GET / HTTP/1.1\r\nHost: x\r\n");
    bool slowClosed = false;
    receive(slow, 1 << 16, 3000, &slowClosed);
    EXPECT_TRUE(slowClosed);
    ::close(slow);

    // A request far larger than any page needs.
    const int large = connectTo(kHost, port());
    ASSERT_GE(large, 0);
    // 256 KiB of a single header, with no end of headers, must be cut as well.
    QByteArray huge = "GET / HTTP/1.1\r\nHost: x\r\nX-Fill: " + QByteArray(256 * 1024, 'a');
    sendAll(large, huge);
    bool largeClosed = false;
    receive(large, 1 << 16, 3000, &largeClosed);
    EXPECT_TRUE(largeClosed);
    ::close(large);
    // Both connections are gone and the server still answers.
    EXPECT_TRUE(waitForViewers(0));
    EXPECT_EQ(get(kHost, port(), "/api/state").status, 200);
}

// A telemetry folder with one large report, as a long match leaves it.
struct LargeReport {
    QTemporaryDir home;
    // Initialised from home, which is declared before it.
    QString folder = home.path();
    QByteArray bytes;
    QByteArray path = "/telemetry/Q30-2026-12-13-150000.html";

    explicit LargeReport(qsizetype size)
    {
        bytes.reserve(size);
        for (int row = 0; bytes.size() < size; ++row)
            bytes += "<tr><td>" + QByteArray::number(row) + "</td><td>" + QByteArray::number(row * 7919 % 10007)
                     + "</td></tr>\r\n";
        bytes.truncate(size);
        QFile file(folder + "/Q30-2026-12-13-150000.html");
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
    }
};

// GET path, reading what comes in pieces of at most `piece` bytes with a
// pause after each, until the server closes or nothing comes for two seconds.
HttpReply readWhole(quint16 port, const QByteArray& path, int receiveBuffer = 0, int piece = 1 << 20,
                    int pauseMs = 0, int limitMs = 60000)
{
    // A receiveBuffer of 0 is passed as is to connectTo. If the connection fails, an empty reply
    // is returned.
    const int fd = connectTo(kHost, port, receiveBuffer);
    if (fd < 0)
        return {};
    sendAll(fd, "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    QByteArray raw;
    QElapsedTimer t;
    t.start();
    bool closed = false;
    // Stops when the server closes, when two seconds pass with nothing received, or at the overall
    // limit.
    while (!closed && t.elapsed() < limitMs) {
        const QByteArray bytes = receive(fd, piece, 2000, &closed);
        if (bytes.isEmpty())
            break;
        raw += bytes;
        if (pauseMs > 0)
            QThread::msleep(pauseMs);
    }
    ::close(fd);
    return parseReply(raw);
}

// Reports and CSVs go out whole however slowly they are read, and to several
// readers at once; a slow download is not a request that never ends.
TEST_F(MonitorServerTest, AReportGoesOutWholeToASlowReaderAndToFourAtOnce)
{
    // 8 MiB read 8 KiB at a time with a 1 ms pause takes about 1024 pieces, well past the 500 ms
    // request timeout. A whole body therefore shows that the timeout does not cut a download in
    // progress.
    const LargeReport report(8 * 1024 * 1024);
    ViewerGate::Limits limits;
    limits.requestTimeoutMs = 500;
    start(limits, report.folder);

    // A phone-sized receive buffer, read a piece at a time.
    const HttpReply slow = readWhole(port(), report.path, 8192, 8192, 1);
    EXPECT_EQ(slow.status, 200);
    EXPECT_EQ(slow.header("Content-Length").toLongLong(), report.bytes.size());
    EXPECT_EQ(slow.body.size(), report.bytes.size()) << "cut off";
    EXPECT_TRUE(slow.body == report.bytes) << "not the file";

    // Four threads read at once, each writing only its own reply element.
    std::vector<HttpReply> replies(4);
    std::vector<std::thread> readers;
    for (HttpReply& reply : replies)
        readers.emplace_back([this, &reply, &report] { reply = readWhole(port(), report.path); });
    for (std::thread& reader : readers)
        reader.join();
    for (size_t i = 0; i < replies.size(); ++i) {
        EXPECT_EQ(replies[i].status, 200) << "reader " << i;
        EXPECT_EQ(replies[i].body.size(), report.bytes.size()) << "reader " << i;
        EXPECT_TRUE(replies[i].body == report.bytes) << "reader " << i;
    }
    // Every connection is closed once the downloads finish.
    EXPECT_TRUE(waitForViewers(0));
}

// Readers that ask for a large file and do not read make the monitor hold
// little for each (the file is read a piece at a time), are not dropped for
// it, and get the whole file once they read.
TEST_F(MonitorServerTest, ReadersThatDoNotReadHoldLittleMemoryEach)
{
    const LargeReport report(8 * 1024 * 1024);
    start({}, report.folder);
    // If whole files were queued, 32 readers of an 8 MiB file would hold 256 MiB.
    constexpr int kReaders = 32;
    std::vector<int> readers;
    for (int i = 0; i < kReaders; ++i) {
        readers.push_back(connectTo(kHost, port()));
        ASSERT_GE(readers.back(), 0);
        sendAll(readers.back(), "GET " + report.path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    }
    EXPECT_TRUE(waitForViewers(kReaders));
    // The gate looks at every connection's queue twice a second, and drops
    // whom it drops in the same look: once it has seen a queue, the figures
    // below are those of a look at all 32.
    QElapsedTimer t;
    t.start();
    // Waits until the gate has looked at the queues at least once.
    while (server->counters().peakQueuedBytes == 0 && t.elapsed() < 5000)
        QThread::msleep(10);
    const qint64 peak = server->counters().peakQueuedBytes;
    EXPECT_GT(peak, 0);
    // At most 64 KiB is held for any one reader.
    EXPECT_LE(peak, 64 * 1024) << "bytes waiting in the program for one reader";
    EXPECT_EQ(server->counters().viewers, kReaders) << "none dropped for not reading yet";

    for (int i = 0; i < kReaders; ++i) {
        bool closed = false;
        // Each reader then reads up to 32 MiB within 20 s and must get the whole file.
        const HttpReply reply = parseReply(receive(readers[size_t(i)], 1 << 25, 20000, &closed));
        ::close(readers[size_t(i)]);
        EXPECT_EQ(reply.status, 200) << "reader " << i;
        EXPECT_TRUE(reply.body == report.bytes) << "reader " << i << ": " << reply.body.size() << " bytes";
    }
}

TEST_F(MonitorServerTest, AFileNobodyTakesIsCutAtItsOwnTimeLimit)
{
    const LargeReport report(1024 * 1024);
    ViewerGate::Limits limits;
    limits.fileTimeoutMs = 1000;
    start(limits, report.folder);
    // The idle client never reads. A 1 MiB file does not fit in the socket buffers, so the
    // transfer stalls until the 1 s file limit closes it, within the 10 s wait.
    const int idle = connectTo(kHost, port(), 4096);
    ASSERT_GE(idle, 0);
    sendAll(idle, "GET " + report.path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    ASSERT_TRUE(waitForViewers(1));
    EXPECT_TRUE(waitForViewers(0, 10000)) << "still open";
    ::close(idle);
}

// One request per connection: what a client sends behind its first request
// (which was answered with Connection: close) is never answered.
TEST_F(MonitorServerTest, OnlyTheFirstRequestOfAConnectionIsAnswered)
{
    const LargeReport report(512 * 1024);
    start({}, report.folder);
    struct Case {
        const char* name;
        QByteArray first;
        QByteArray second;
        // When set, the first request's answer is partly read, up to 64 KiB, before the second
        // request is sent mid-transfer.
        bool secondWhileAnswering;
    };
    const QByteArray state = "GET /api/state HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    const QByteArray file = "GET " + report.path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    const Case cases[] = {
        {"two in one write", state, state, false},
        {"a page, then a file", state, file, false},
        {"a file, then a page", file, state, false},
        {"a page sent while a file is being read", file, state, true},
        {"a method refused, then a page", "DELETE / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", state, false},
    };
    for (const Case& c : cases) {
        const int fd = connectTo(kHost, port(), 8192);
        ASSERT_GE(fd, 0);
        QByteArray raw;
        bool closed = false;
        if (c.secondWhileAnswering) {
            sendAll(fd, c.first);
            raw = receive(fd, 64 * 1024, 3000, &closed);
            sendAll(fd, c.second);
        } else {
            sendAll(fd, c.first + c.second);
        }
        raw += receive(fd, 1 << 24, 5000, &closed);
        ::close(fd);
        EXPECT_TRUE(closed) << c.name;
        // Exactly one status line comes back, and its body is whole by its Content-Length.
        EXPECT_EQ(raw.count("HTTP/1.1 "), 1) << c.name;
        const HttpReply reply = parseReply(raw);
        EXPECT_EQ(reply.body.size(), reply.header("Content-Length").toLongLong()) << c.name;
    }
    EXPECT_TRUE(waitForViewers(0));
}

// A browser page of another site may not open the live feed unless the
// preference allows it; clients that are not browsers send no Origin.
TEST_F(MonitorServerTest, TheLiveFeedRefusesPagesOfOtherSites)
{
    feed.publish(sampleField());
    struct Case {
        QByteArray origin;
        bool allowForeign;
        bool upgraded;
    };
    // The same cases are run first with the preference off and then with it on, each on a fresh
    // server.
    for (const bool allowForeign : {false, true}) {
        server = std::make_unique<MonitorServer>(feed);
        server->setAllowForeignOrigins(allowForeign);
        ASSERT_TRUE(server->Start(MonitorAddress{QHostAddress(kHost), 0}));
        const QByteArray own = "http://127.0.0.1:" + QByteArray::number(port());
        // Without an Origin header and with the server's own origin, the upgrade is always
        // allowed. Another host, "null", another port or https is allowed only when foreign
        // origins are; otherwise it is refused with 403.
        const Case cases[] = {
            {{}, allowForeign, true},
            {own, allowForeign, true},
            {"http://127.0.0.1:" + QByteArray::number(port()).toUpper(), allowForeign, true},
            {"http://field-attacker.example", allowForeign, allowForeign},
            {"null", allowForeign, allowForeign},
            {"http://127.0.0.1:1", allowForeign, allowForeign},
            {"https://127.0.0.1:" + QByteArray::number(port()), allowForeign, allowForeign},
        };
        for (const Case& c : cases) {
            WebSocket viewer(kHost, port(), "/ws", 0, {}, c.origin.isEmpty() ? QByteArray() : "Origin: " + c.origin + "\r\n");
            EXPECT_EQ(viewer.upgraded(), c.upgraded) << c.origin.toStdString() << " allowed: " << c.allowForeign;
            if (c.upgraded)
                EXPECT_TRUE(viewer.next()) << c.origin.toStdString();
            else
                EXPECT_EQ(viewer.handshakeReply().status, 403) << c.origin.toStdString();
        }
        server.reset();
    }
}

// Fair slots: one address has its share and no more, every other address
// together cannot fill the slots kept for the field PC itself. Other machines
// are other loopback addresses here.
TEST_F(MonitorServerTest, OneAddressCannotTakeMoreThanItsShare)
{
    feed.publish(sampleField());
    ViewerGate::Limits limits;
    // Sixteen viewers in all and four per address, with four slots that other addresses cannot
    // take.
    limits.maxViewers = 16;
    limits.maxPerAddress = 4;
    limits.stationSlots = 4;
    start(limits);
    std::vector<std::unique_ptr<WebSocket>> viewers;
    auto open = [&](const QString& from) {
        viewers.push_back(std::make_unique<WebSocket>(kHost, port(), "/ws", 0, from));
        return viewers.back()->upgraded() && viewers.back()->next().has_value();
    };
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(open("127.0.0.2")) << "viewer " << i + 1;
    ASSERT_TRUE(waitForViewers(4));
    EXPECT_FALSE(open("127.0.0.2")) << "a fifth from the same address";
    const HttpReply refused = get(kHost, port(), "/", "127.0.0.2");
    EXPECT_EQ(refused.status, 503);
    EXPECT_EQ(refused.header("X-Content-Type-Options"), "nosniff");
    EXPECT_EQ(get(kHost, port(), "/", "127.0.0.3").status, 200) << "another address is served";

    for (const char* from : {"127.0.0.3", "127.0.0.4"})
        for (int i = 0; i < 4; ++i)
            ASSERT_TRUE(open(from)) << from << " viewer " << i + 1;
    ASSERT_TRUE(waitForViewers(12));
    // Sixteen minus the four station slots leaves twelve. After three addresses with four viewers
    // each, a fourth address is refused although four slots are free.
    EXPECT_FALSE(open("127.0.0.5")) << "the others have had their slots";
    // The field PC itself still gets in, to the last slot.
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(open(kHost)) << "the field's own viewer " << i + 1;
    ASSERT_TRUE(waitForViewers(16));
    EXPECT_EQ(get(kHost, port(), "/").status, 503) << "all taken";
}

// [::] and 0.0.0.0 both mean every interface, said as such; [::] takes IPv4 too.
TEST_F(MonitorServerTest, EveryInterfaceIsSaidAndTakesIpv4)
{
    server = std::make_unique<MonitorServer>(feed);
    // Binds [::] on a free port. The test is skipped where IPv6 cannot be bound.
    if (!server->Start(MonitorAddress{QHostAddress(QStringLiteral("::")), 0}))
        GTEST_SKIP() << "no IPv6 here: " << server->error().toStdString();
    // Reaching the server on the IPv4 loopback shows that [::] also accepts IPv4.
    EXPECT_EQ(get(kHost, port(), "/api/state").status, 200) << "reached over IPv4";
    EXPECT_TRUE(server->statusText().contains(QStringLiteral("every interface"))) << server->statusText().toStdString();
}

TEST_F(MonitorServerTest, ItsStatusSaysWhereItListensAndItsViewers)
{
    feed.publish(sampleField());
    // A server that has not been started reports no status.
    EXPECT_EQ(MonitorServer(feed).statusText(), QString()) << "not running";
    start();
    WebSocket first(kHost, port());
    WebSocket second(kHost, port());
    ASSERT_TRUE(first.upgraded() && second.upgraded());
    ASSERT_TRUE(waitForViewers(2));
    // The status gives the address and port, the viewer count and the dropped count.
    EXPECT_EQ(server->statusText(), QStringLiteral("Field monitor 127.0.0.1:%1: 2 viewers, 0 dropped").arg(port()));
}

TEST(MonitorAddressParse, TakesAddressAndPortOnly)
{
    struct Case {
        const char* text;
        bool ok;
        const char* normal;
        bool everyInterface = false;
    };
    const Case cases[] = {
        {"127.0.0.10:8088", true, "127.0.0.10:8088", false},
        {" 0.0.0.0:80 ", true, "0.0.0.0:80", true},
        {"[::1]:8088", true, "[::1]:8088", false},
        {"[::]:8088", true, "[::]:8088", true},
        {"::1:8088", false, ""},
        {"127.0.0.10", false, ""},
        {"127.0.0.10:0", false, ""},
        {"127.0.0.10:65536", false, ""},
        {"127.0.0.10:http", false, ""},
        {"fieldpc:8088", false, ""},
        {"10.1:8088", false, ""},
        {":8088", false, ""},
    };
    for (const Case& c : cases) {
        QString error;
        const MonitorAddress where = MonitorAddress::Parse(c.text, error);
        // An empty error means the text parsed; only parsed addresses are checked further.
        EXPECT_EQ(error.isEmpty(), c.ok) << c.text << ": " << error.toStdString();
        if (c.ok) {
            EXPECT_EQ(where.toString(), QString::fromLatin1(c.normal)) << c.text;
            EXPECT_EQ(where.isEveryInterface(), c.everyInterface) << c.text;
            EXPECT_EQ(where.describe().contains(QStringLiteral("every interface")), c.everyInterface) << c.text;
        }
    }
}

} // namespace
