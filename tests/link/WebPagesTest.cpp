// The simulated module's web pages and their server, and the HTTP client
// against them, over loopback addresses 127.0.0.101-105.
#include "fcs/link/ModulePages.h"
#include "platform/CurlHttpClient.h"
#include "tests/link/SimRobot.h"
#include "tools/tervana-sim/SimOptions.h"

#include <QImage>
#include <array>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// The counters live in the fixture and are passed to every page set built from it. Counts added
// after construction therefore show up in those pages' replies.
struct Pages : ::testing::Test {
    ModuleCounters counters;
    WebPagesConfig config = [] {
        WebPagesConfig c;
        c.name = QStringLiteral("JRV4242");
        c.address = QStringLiteral("10.0.0.42");
        c.password = "p&ss #1+%";
        return c;
    }();
};

TEST_F(Pages, ExclusiveUseTable)
{
    ModuleWebPages pages(config, counters);
    // Each row gives the request target, the asking client's address and the exact body expected
    // back.
    struct Step {
        const char* target;
        const char* client;
        const char* reply;
    } steps[] = {
        {"/tervana/exclusiveUse.cgi?acquire=wrong", "10.0.0.2", "Invalid Password"},
        {"/tervana/exclusiveUse.cgi", "10.0.0.2", "Invalid Password"},
        // Sent as it stands, "&", "#" and "+" do not survive the query.
        {"/tervana/exclusiveUse.cgi?acquire=p&ss #1+%", "10.0.0.2", "Invalid Password"},
        {"/tervana/exclusiveUse.cgi?acquire=p%26ss%20%231%2B%25&mode=test", "10.0.0.2",
         "Exclusive use successfully acquired"},
        {"/tervana/exclusiveUse.cgi?acquire=p%26ss%20%231%2B%25", "10.0.0.2", "Exclusive use successfully acquired"},
        {"/tervana/exclusiveUse.cgi?acquire=p%26ss%20%231%2B%25", "10.0.0.3", "Exclusive use already held by 10.0.0.2"},
        {"/tervana/exclusiveUse.cgi?acquire=p%26ss%20%231%2B%25&force", "10.0.0.3", "Exclusive use successfully acquired"},
    };
    // After each request, TERVANALastErrorByIP.htm for the same client must return that client's
    // latest reply word for word.
    for (const Step& s : steps) {
        const WebReply reply = pages.Get(s.target, QString::fromLatin1(s.client));
        EXPECT_EQ(reply.body, QByteArray(s.reply)) << s.target;
        EXPECT_EQ(pages.Get("/tervana/TERVANALastErrorByIP.htm", QString::fromLatin1(s.client)).body,
                  QByteArray(s.reply)) << s.target;
    }
    EXPECT_EQ(pages.holder(), QStringLiteral("10.0.0.3"));
    // A client that never asked gets an empty body.
    EXPECT_EQ(pages.Get("/tervana/TERVANALastErrorByIP.htm", QStringLiteral("10.0.0.7")).body, QByteArray());
    EXPECT_EQ(pages.Get("/nothing.htm", QStringLiteral("10.0.0.2")).status, 404);
}

TEST_F(Pages, HeldByAnotherStationFromTheStart)
{
    // heldBy is set before the pages are built, so the pages start out as held by 10.0.0.9.
    config.heldBy = QStringLiteral("10.0.0.9");
    ModuleWebPages pages(config, counters);
    EXPECT_EQ(pages.Get("/tervana/exclusiveUse.cgi?acquire=p%26ss%20%231%2B%25", QStringLiteral("10.0.0.2")).body,
              QByteArray("Exclusive use already held by 10.0.0.9"));
}

TEST_F(Pages, DevicePageAndPartialInformationReadBackByTheProgram)
{
    config.lastError = QStringLiteral("USB reset");
    ModuleWebPages pages(config, counters);
    // A tele-operated control message that lets the robot run: bytes 5 and 6.
    QByteArray control = QByteArray::fromHex("80090012000000000000000000ff000000000000ff00");
    // Setting byte 5 makes the message count as tele-op, following the comment above.
    control[5] = 1;
    for (int i = 0; i < 3; ++i)
        counters.CountCommand(control); // teleop, may run
    // With byte 6 also set, the message counts as a tele-op wait. Clearing byte 5 afterwards gives
    // an autonomous wait, which makes five control messages in all.
    QByteArray stopped = control;
    stopped[6] = 1;
    counters.CountCommand(stopped);
    stopped[5] = 0;
    counters.CountCommand(stopped);
    // A two-byte command is counted as received but is not a control message.
    counters.CountCommand(QByteArray::fromHex("000b"));
    // One reply is counted, which the device page shows as nSent 1.
    counters.CountReply(5);

    ModuleInfo info;
    // The device page is parsed from its Latin-1 text into a fresh ModuleInfo.
    ModulePages::ParseDevicePage(QString::fromLatin1(pages.Get("/tervana/TERVANADeviceInfo.htm", QStringLiteral("10.0.0.2")).body), info);
    EXPECT_EQ(info.hostname, QStringLiteral("JRV4242"));
    EXPECT_EQ(info.ip, QStringLiteral("10.0.0.42"));
    EXPECT_EQ(info.versionMajor, 2);
    EXPECT_EQ(info.versionMinor, 10);
    EXPECT_EQ(info.primaryNetwork.ssid, QStringLiteral("FIELD"));
    // The client address is the station that asked for the page, not a configured value.
    EXPECT_EQ(info.clientIp, QStringLiteral("10.0.0.2"));
    EXPECT_EQ(info.lastError, QStringLiteral("USB reset"));
    EXPECT_EQ(ModulePages::ParseVoltage(info.batteryVoltage), 12100);
    EXPECT_EQ(info.nTeleOp, 3);
    EXPECT_EQ(info.nTeleOpWait, 1);
    EXPECT_EQ(info.nAutonomousWait, 1);
    EXPECT_EQ(info.nRecv, 6);
    // The received bytes are five 22-byte control messages plus the two-byte command: 5 × 22 + 2 =
    // 112.
    EXPECT_EQ(info.nBytesRecv, 5 * 22 + 2);
    EXPECT_EQ(info.nSent, 1);

    const QByteArray terse = pages.Get("/tervana/TERVANAPartialInfoTerse.htm", QStringLiteral("10.0.0.2")).body;
    // Seventeen separators mean eighteen fields, and the test prints the body if the count
    // differs.
    EXPECT_EQ(terse.count(';'), 17) << terse.constData();
    ModuleInfo partial;
    ModulePages::ApplyPartialInfo(QString::fromLatin1(terse), partial);
    // The total is 3 tele-op + 1 tele-op wait + 1 autonomous wait = 5. The two-byte command is not
    // included.
    EXPECT_EQ(partial.messageTotal(), 5);
    EXPECT_EQ(partial.lastError, QStringLiteral("USB reset"));
    EXPECT_EQ(ModulePages::ParseVoltage(partial.usbVoltage), 5020);
    // The lowest and highest battery figures stay at 0 until a brick battery reply has been
    // counted.
    EXPECT_EQ(partial.voltage16, 0) << "no battery reading yet";
    EXPECT_EQ(partial.voltage17, 0);

    // Without an error of its own the fields still stand where they belong.
    config.lastError.clear();
    // New pages are built from the changed config, but they share the same counters.
    ModuleWebPages clean(config, counters);
    ModuleInfo noError;
    ModulePages::ApplyPartialInfo(QString::fromLatin1(clean.Get("/tervana/TERVANAPartialInfoTerse.htm", {}).body), noError);
    EXPECT_TRUE(noError.lastError.isEmpty());
    // The battery figure still parses from its usual position, so an empty error field does not
    // shift the fields after it.
    EXPECT_EQ(ModulePages::ParseVoltage(noError.batteryVoltage), 12100);
}

// The further counters are the brick's battery readings by band (critical,
// error, warning, safe) as they pass to the field, then the lowest and the
// highest reading: every figure in a range a module can report, whatever the
// brick answers and however long the robot runs.
TEST_F(Pages, BatteryReadingsByBandWithTheirLowestAndHighest)
{
    ModuleWebPages pages(config, counters);
    // Each row gives the reading, the cumulative counts per band (critical, error, warning,
    // highest band), and the expected lowest and highest readings. The counters carry over from
    // row to row.
    const struct {
        int mv;
        std::array<qint32, 4> bands;
        qint32 low, high;
    } steps[] = {
        {8200, {0, 0, 0, 1}, 8200, 8200}, {7500, {0, 0, 0, 2}, 7500, 8200}, {7499, {0, 0, 1, 2}, 7499, 8200},
        {7000, {0, 0, 2, 2}, 7000, 8200}, {6999, {0, 1, 2, 2}, 6999, 8200}, {6500, {0, 2, 2, 2}, 6500, 8200},
        {6499, {1, 2, 2, 2}, 6499, 8200}, {9100, {1, 2, 2, 3}, 6499, 9100},
    };
    for (const auto& step : steps) {
        NxtBrick brick(brickNamed("JRV4242"));
        // The third field of SetFaults sets the battery reading that the brick reports, as each
        // row's mv shows.
        brick.SetFaults({0, 0, static_cast<quint16>(step.mv)});
        // The brick's actual reply to the command is counted, as if it were passing to the field.
        counters.CountBrickReply(brick.Execute(QByteArray::fromHex("000b")));
        ModuleInfo info;
        ModulePages::ApplyPartialInfo(QString::fromLatin1(pages.Get("/tervana/TERVANAPartialInfoTerse.htm", {}).body), info);
        EXPECT_EQ(info.counters, step.bands) << step.mv;
        EXPECT_EQ(info.voltage16, step.low) << step.mv;
        EXPECT_EQ(info.voltage17, step.high) << step.mv;
    }
    // Other replies, failed readings and readings the field asked no reply for count nothing.
    NxtBrick brick(brickNamed("JRV4242"));
    counters.CountBrickReply(brick.Execute(QByteArray::fromHex("0011")));
    counters.CountBrickReply(QByteArray::fromHex("020bbd401f"));
    counters.CountBrickReply(brick.Execute(QByteArray::fromHex("800b")));
    counters.CountBrickReply(QByteArray::fromHex("020b00"));
    ModuleInfo info;
    ModulePages::ApplyPartialInfo(QString::fromLatin1(pages.Get("/tervana/TERVANAPartialInfoTerse.htm", {}).body), info);
    // The counters remain as they were after the table's last row.
    EXPECT_EQ(info.counters, (std::array<qint32, 4>{1, 2, 2, 3}));
}

TEST_F(Pages, FrozenModuleKeepsItsFigures)
{
    // A frozen module ignores counts added after its pages were built.
    config.frozen = true;
    ModuleWebPages pages(config, counters);
    counters.CountCommand(QByteArray::fromHex("000b"));
    ModuleInfo info;
    ModulePages::ApplyPartialInfo(QString::fromLatin1(pages.Get("/tervana/TERVANAPartialInfoTerse.htm", {}).body), info);
    // The command counted above does not appear.
    EXPECT_EQ(info.nRecv, 0);
    EXPECT_EQ(ModulePages::ParseVoltage(info.batteryVoltage), 12100) << "it still answers";
}

TEST_F(Pages, DefaultLogoIsASmallPicture)
{
    ModuleWebPages pages(config, counters);
    const WebReply logo = pages.Get("/nxt/team.gif", {});
    // The default logo must stay under 3072 bytes and load as a 32×32 image.
    EXPECT_LT(logo.body.size(), 3072);
    QImage image;
    EXPECT_TRUE(image.loadFromData(logo.body));
    EXPECT_EQ(image.size(), QSize(32, 32));
    // The picture depends on the name, so two modules draw different logos.
    EXPECT_NE(ModuleWebPages::DrawDefaultLogo(QStringLiteral("JRV1")), ModuleWebPages::DrawDefaultLogo(QStringLiteral("JRV2")));
}

TEST(WebPageOptions, CommandLine)
{
    SimOptions options;
    QString error;
    // The --http-fault option can be repeated, and each use switches on one more behaviour.
    ASSERT_TRUE(options.Parse({"--http-port", "8080", "--password", "a&b c", "--held-by", "10.0.0.9",
                               "--module-version", "V1.99/x", "--module-battery", "10.5", "--usb-voltage", "4.9",
                               "--module-error", "USB reset", "--logo", "team.png", "--http-fault", "slow:250",
                               "--http-fault", "silent", "--http-fault", "close", "--http-fault", "reset",
                               "--http-fault", "frozen"},
                              error))
        << error.toStdString();
    EXPECT_EQ(options.httpPort, 8080);
    EXPECT_TRUE(options.httpPortGiven);
    EXPECT_EQ(options.web.password, QByteArray("a&b c"));
    EXPECT_EQ(options.web.heldBy, QStringLiteral("10.0.0.9"));
    EXPECT_EQ(options.web.version, QStringLiteral("V1.99/x"));
    EXPECT_EQ(options.web.batteryVoltage, QStringLiteral("10.5"));
    EXPECT_EQ(options.web.usbVoltage, QStringLiteral("4.9"));
    EXPECT_EQ(options.web.lastError, QStringLiteral("USB reset"));
    EXPECT_EQ(options.logoFile, QStringLiteral("team.png"));
    // "slow:250" sets a 250 ms delay.
    EXPECT_EQ(options.httpFaults.slowMs, 250);
    EXPECT_TRUE(options.httpFaults.silent && options.httpFaults.close && options.httpFaults.reset);
    // The "frozen" fault lands in the page settings, not in the HTTP faults.
    EXPECT_TRUE(options.web.frozen);
    // Only "refuse" turns the web server off.
    EXPECT_FALSE(options.httpOff);

    SimOptions offline;
    ASSERT_TRUE(offline.Parse({"--http-fault", "refuse"}, error));
    EXPECT_TRUE(offline.httpOff);
    // Without --http-port the port stays at 80 and is marked as not given.
    EXPECT_EQ(offline.httpPort, 80);
    EXPECT_FALSE(offline.httpPortGiven);

    // The rejected inputs are a port above 65535, an unknown fault, a delay that is not a number,
    // and an option with no value.
    const QStringList bad[] = {{"--http-port", "65536"}, {"--http-fault", "sometimes"}, {"--http-fault", "slow:x"},
                               {"--password"}};
    for (const QStringList& arguments : bad) {
        SimOptions rejected;
        EXPECT_FALSE(rejected.Parse(arguments, error)) << arguments.join(' ').toStdString();
    }
    EXPECT_TRUE(SimOptions::Usage().contains(QLatin1String("--http-fault")));
}

TEST(WebRequestHead, Table)
{
    // A status of 0 means the head was accepted and the target filled in. Any other value is the
    // HTTP status to answer with, and the target stays empty.
    struct Case {
        const char* head;
        int status;
        const char* target;
    } cases[] = {
        {"GET /a.htm HTTP/1.0\r\n\r\n", 0, "/a.htm"},
        {"GET /a?b=c HTTP/1.1\r\nHost: x\r\n\r\n", 0, "/a?b=c"},
        {"GET /a HTTP/1.1\n\n", 0, "/a"},
        {"POST /a HTTP/1.1\r\n\r\n", 405, ""},
        {"GET /a HTTP/2.0\r\n\r\n", 505, ""},
        {"GET /a\r\n\r\n", 400, ""},
        {"GET a HTTP/1.0\r\n\r\n", 400, ""},
        {"GET /a b HTTP/1.0\r\n\r\n", 400, ""},
        {"GET /a\x01 HTTP/1.0\r\n\r\n", 400, ""},
        {"\r\n\r\n", 400, ""},
        {"", 400, ""},
    };
    for (const Case& c : cases) {
        QByteArray target;
        EXPECT_EQ(WebServer::ParseRequestHead(QByteArray(c.head), target), c.status) << c.head;
        EXPECT_EQ(target, QByteArray(c.target)) << c.head;
    }
    // HeadEnd returns the index just past the blank line: 14 characters of request line plus 4
    // line-end bytes gives 18. It returns -1 when no blank line has arrived yet.
    EXPECT_EQ(WebServer::HeadEnd("GET / HTTP/1.0\r\n\r\nrest"), 18);
    EXPECT_EQ(WebServer::HeadEnd("GET / HTTP/1.0\r\n"), -1);
}

// A raw connection to a server: sends bytes, reads until the server closes.
QByteArray exchange(const QString& address, quint16 port, const QByteArray& bytes, int limitMs = 2000)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    inet_pton(AF_INET, address.toLatin1().constData(), &addr.sin_addr);
    // A failed connect returns non-empty text, which no status line starts with. The capped test's
    // empty-reply check therefore needs the connection to be accepted and then closed without a
    // reply.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return "connect failed";
    }
    ::send(fd, bytes.constData(), static_cast<size_t>(bytes.size()), MSG_NOSIGNAL);
    QByteArray reply;
    pollfd p{fd, POLLIN, 0};
    // limitMs bounds each wait for more data, not the whole exchange. Reading stops at close, at
    // an error, or when a wait runs out.
    while (::poll(&p, 1, limitMs) > 0) {
        char chunk[4096];
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0)
            break;
        reply.append(chunk, n);
    }
    ::close(fd);
    return reply;
}

TEST(WebServerOverLoopback, BadRequestsCostNothing)
{
    const QString address = QStringLiteral("127.0.0.101");
    SimRobot robot(address, brickNamed("JRV4242"));
    ASSERT_TRUE(robot.started) << robot.error.toStdString();

    // One station dribbles half a request and keeps the connection open.
    const int idle = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(robot.webPort);
    inet_pton(AF_INET, "127.0.0.101", &addr.sin_addr);
    ASSERT_EQ(::connect(idle, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::send(idle, "GET /tervana/", 13, MSG_NOSIGNAL);

    // The bytes follow a fixed pattern, so every run sends the same data.
    QByteArray binary(3000, '\0');
    for (int i = 0; i < binary.size(); ++i)
        binary[i] = static_cast<char>((i * 37 + 11) & 0xFF);
    struct Case {
        const char* what;
        QByteArray request;
        QByteArray statusLine;
    } cases[] = {
        {"garbage", "GARBAGE\r\n\r\n", "HTTP/1.0 400 "},
        {"binary", binary + "\r\n\r\n", "HTTP/1.0 400 "},
        {"oversized", QByteArray(20000, 'A'), "HTTP/1.0 431 "},
        {"long target", "GET /" + QByteArray(9000, 'x') + " HTTP/1.0\r\n\r\n", "HTTP/1.0 431 "},
        {"wrong method", "DELETE / HTTP/1.1\r\n\r\n", "HTTP/1.0 405 "},
        {"unknown page", "GET /x HTTP/1.0\r\n\r\n", "HTTP/1.0 404 "},
        {"a good one after all that", "GET /tervana/TERVANAPartialInfoTerse.htm HTTP/1.1\r\nHost: x\r\n\r\n",
         "HTTP/1.0 200 "},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(exchange(address, robot.webPort, c.request).startsWith(c.statusLine)) << c.what;
    ::close(idle);
}

TEST(WebServerOverLoopback, ConnectionsAreCapped)
{
    const QString address = QStringLiteral("127.0.0.101");
    SimRobot robot(address, brickNamed("JRV4242"));
    ASSERT_TRUE(robot.started);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(robot.webPort);
    inet_pton(AF_INET, "127.0.0.101", &addr.sin_addr);
    std::vector<int> idle;
    // The test fills every client slot with connections that send nothing.
    for (int i = 0; i < WebServer::kMaxClients; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        idle.push_back(fd);
    }
    // The pause gives the server time to accept the idle connections before the next one is tried.
    QThread::msleep(50);
    // The extra connection gets no reply at all.
    EXPECT_TRUE(exchange(address, robot.webPort, "GET /nxt/team.gif HTTP/1.0\r\n\r\n").isEmpty())
        << "one more is turned away";
    for (const int fd : idle)
        ::close(fd);
    // After the slots are freed and the pause passes, the same request is served again.
    QThread::msleep(50);
    EXPECT_TRUE(exchange(address, robot.webPort, "GET /nxt/team.gif HTTP/1.0\r\n\r\n").startsWith("HTTP/1.0 200 "));
}

// cancel is shared with every Get the fixture makes, and a test sets it from another thread to
// stop a request in flight.
struct Client : ::testing::Test {
    CurlHttpClient client;
    std::atomic<bool> cancel{false};

    HttpResult get(const QString& url, int transferMs = 5000, HttpRequest::Transfer transfer = HttpRequest::Text)
    {
        HttpRequest request;
        request.url = url;
        request.transfer = transfer;
        request.transferTimeoutMs = transferMs;
        // A short connect timeout keeps failed connections from slowing the tests.
        request.connectTimeoutMs = 500;
        return client.Get(request, cancel);
    }
};

TEST_F(Client, AnswersAndErrorKindsFromTheSimulator)
{
    struct Case {
        const char* what;
        WebFaults faults;
        int transferMs;
        int error;
    } cases[] = {
        {"answered", {}, 5000, HttpError::kNone},
        {"slow but in time", {false, 150, false, false}, 5000, HttpError::kNone},
        {"silent", {true, 0, false, false}, 300, HttpError::kTimeout},
        {"closed without an answer", {false, 0, true, false}, 5000, HttpError::kConnectionAborted},
        {"reset", {false, 0, false, true}, 5000, HttpError::kConnectionReset},
    };
    // Every case gets a fresh simulated robot on the same address, destroyed when the iteration
    // ends.
    for (const Case& c : cases) {
        const QString address = QStringLiteral("127.0.0.102");
        const BrickConfig brick = brickNamed("JRV4242");
        SimRobot robot(address, brick, webPagesOf(brick, address), c.faults);
        ASSERT_TRUE(robot.started) << robot.error.toStdString();
        const HttpResult r = get(ModulePages::Url(address, robot.webPort, QLatin1String(ModulePages::kPartialInfoPath)),
                                 c.transferMs);
        EXPECT_EQ(r.error, c.error) << c.what;
        // Every error case here must be retryable, and success must not be. For kTimeout the
        // right-hand side is false, so IsRetryable has to be true.
        EXPECT_FALSE(HttpError::IsRetryable(r.error) == (c.error == HttpError::kNone)) << c.what;
        if (c.error == HttpError::kNone) {
            // Nothing has been counted yet, so the terse page starts with zero fields.
            EXPECT_TRUE(r.text.startsWith(QLatin1String("0;0;0;0;"))) << c.what;
        }
    }

    const QString address = QStringLiteral("127.0.0.103");
    SimRobot robot(address, brickNamed("JRV4242"));
    ASSERT_TRUE(robot.started);
    const QString base = ModulePages::Url(address, robot.webPort, QString());
    // A 404 reply counts as an invalid response, not as a page.
    EXPECT_EQ(get(base + QStringLiteral("/missing")).error, HttpError::kInvalidResponse) << "404 is no page";
    // With a Bytes transfer the body is returned as raw bytes, and it matches the logo drawn for
    // the module's name.
    const HttpResult logo = get(base + QLatin1String(ModulePages::kLogoPath), 5000, HttpRequest::Bytes);
    EXPECT_EQ(logo.error, HttpError::kNone);
    EXPECT_EQ(logo.bytes, ModuleWebPages::DrawDefaultLogo(QStringLiteral("JRV4242")));

    HttpRequest small;
    small.url = base + QLatin1String(ModulePages::kDeviceInfoPath);
    // The device page is larger than 100 bytes, so the body limit turns the result into an invalid
    // response.
    small.maxBytes = 100;
    EXPECT_EQ(client.Get(small, cancel).error, HttpError::kInvalidResponse) << "too large a body";

    // Nobody listens on the control port's neighbour: refused at once, after the retries.
    HttpRequest refused;
    refused.url = QStringLiteral("http://127.0.0.103:1/x");
    // Retrying a refused connection still ends in kCannotConnect.
    refused.connectRetries = 3;
    EXPECT_EQ(client.Get(refused, cancel).error, HttpError::kCannotConnect);
}

TEST_F(Client, SendsNoCacheAndReadsTheFirstLine)
{
    // The test listens on its own socket so it can see the exact request head the client sends and
    // control the reply.
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    inet_pton(AF_INET, "127.0.0.104", &addr.sin_addr);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    socklen_t length = sizeof addr;
    // The address was bound with port 0, so the kernel chose the port, and getsockname reads it
    // back.
    getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &length);
    const quint16 port = ntohs(addr.sin_port);

    HttpResult result;
    // Get blocks, so it runs on a thread while this one accepts the connection and answers.
    std::thread fetch([&] { result = get(QStringLiteral("http://127.0.0.104:%1/page.htm").arg(port)); });
    pollfd p{listener, POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 3000), 1);
    const int peer = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    QByteArray head;
    // The test reads until the blank line that ends the head, waiting up to three seconds each
    // time.
    while (!head.contains("\r\n\r\n")) {
        char chunk[1024];
        pollfd q{peer, POLLIN, 0};
        if (::poll(&q, 1, 3000) != 1)
            break;
        const ssize_t n = ::recv(peer, chunk, sizeof chunk, 0);
        if (n <= 0)
            break;
        head.append(chunk, n);
    }
    // Content-Length 22 covers "first line", CRLF and "second one" (10 + 2 + 10). The client's
    // text must keep only the first line.
    const QByteArray reply = "HTTP/1.0 200 OK\r\nContent-Length: 22\r\n\r\nfirst line\r\nsecond one";
    ::send(peer, reply.constData(), static_cast<size_t>(reply.size()), MSG_NOSIGNAL);
    ::close(peer);
    // The test joins before checking, so result is no longer written by the thread.
    fetch.join();
    ::close(listener);
    EXPECT_TRUE(head.startsWith("GET /page.htm HTTP/1.1\r\n")) << head.constData();
    EXPECT_TRUE(head.contains("\r\nCache-Control: no-cache\r\n")) << head.constData();
    EXPECT_TRUE(head.contains("\r\nPragma: no-cache\r\n")) << head.constData();
    EXPECT_EQ(result.error, HttpError::kNone);
    EXPECT_EQ(result.text, QStringLiteral("first line"));
}

TEST_F(Client, CancelEndsASilentRequestAtOnce)
{
    const QString address = QStringLiteral("127.0.0.105");
    const BrickConfig brick = brickNamed("JRV4242");
    // The silent simulated server accepts the request but never answers, so only a cancel or the
    // time-out can end it.
    SimRobot robot(address, brick, webPagesOf(brick, address), {true, 0, false, false});
    ASSERT_TRUE(robot.started);
    HttpResult result;
    std::thread fetch([&] { result = get(ModulePages::Url(address, robot.webPort, QStringLiteral("/x")), 60000); });
    // The pause gives the request time to be sent and start waiting before cancel is set.
    QThread::msleep(100);
    QElapsedTimer sinceCancel;
    sinceCancel.start();
    cancel = true;
    fetch.join(); // bounded by the client's cancel poll, not by the 60 s time-out
    // Far below the time-out, so that only a request that waited for it fails.
    EXPECT_LT(sinceCancel.elapsed(), 10000) << "the cancel was not seen until the time-out";
    // The request ends as cancelled, not as a time-out or another error.
    EXPECT_EQ(result.error, HttpError::kCancelled);
}
}
