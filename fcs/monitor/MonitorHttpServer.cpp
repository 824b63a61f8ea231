#include "fcs/monitor/MonitorHttpServer.h"

#include "fcs/core/FieldSnapshotFeed.h"
#include "fcs/monitor/FieldStateJson.h"

#include <QFile>
#include <QHttpServerRequest>
#include <QTcpSocket>
#include <QUrl>
#include <QUrlQuery>
#include <algorithm>
#include <memory>

namespace {
const QByteArray kHtml = "text/html; charset=utf-8";
const QByteArray kJson = "application/json";
const QByteArray kText = "text/plain; charset=utf-8";
const QByteArray kPagePolicy = "default-src 'self'; connect-src 'self'; img-src 'self' data:; "
                               "base-uri 'none'; form-action 'none'";
// A match report is one self-contained page: its own styles and drawings, nothing fetched, no script.
const QByteArray kReportPolicy = "default-src 'none'; style-src 'unsafe-inline'; img-src data:; "
                                 "base-uri 'none'; form-action 'none'";
const QString kTelemetryPath = QStringLiteral("/telemetry");
// Set on a connection once its one request is being answered.
const char* const kAnswered = "monitorAnswered";

// A file goes out a piece at a time, the next piece only once the program
// holds less than the low-water mark for this reader: a reader that does not
// read keeps less than the low-water mark plus one piece in memory, however
// large the file.
constexpr qint64 kFilePieceBytes = 32 * 1024;
constexpr qint64 kFileLowWaterBytes = 32 * 1024;

class FileAnswer : public QObject {
public:
    FileAnswer(QTcpSocket* socket, std::unique_ptr<QFile> file, qint64 length)
        : QObject(socket), m_socket(socket), m_file(std::move(file)), m_left(length)
    {
        connect(socket, &QTcpSocket::bytesWritten, this, [this] { pump(); });
    }

    void pump()
    {
        while (m_left > 0 && m_socket->bytesToWrite() < kFileLowWaterBytes) {
            const QByteArray piece = m_file->read(std::min(m_left, kFilePieceBytes));
            if (piece.isEmpty()) {
                // The file shrank under us: a cut connection, not a short file taken for whole.
                m_socket->abort();
                return;
            }
            m_left -= piece.size();
            m_socket->write(piece);
        }
        if (m_left == 0 && m_file) {
            m_file.reset();
            m_socket->disconnectFromHost();
        }
    }

private:
    QTcpSocket* m_socket;
    std::unique_ptr<QFile> m_file;
    qint64 m_left;
};

QByteArray reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    default: return "Error";
    }
}

QByteArray resource(const QString& name)
{
    QFile file(QStringLiteral(":/monitor/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
}

MonitorHttpServer::MonitorHttpServer(const FieldSnapshotFeed& feed, const QString& telemetryFolder,
                                     QObject* parent)
    : QAbstractHttpServer(parent), m_feed(feed), m_telemetry(telemetryFolder)
{
    m_assets.insert(QStringLiteral("/"), {kHtml, resource(QStringLiteral("index.html"))});
    m_assets.insert(QStringLiteral("/audience"), {kHtml, resource(QStringLiteral("audience.html"))});
    m_assets.insert(QStringLiteral("/monitor.css"), {"text/css; charset=utf-8", resource(QStringLiteral("monitor.css"))});
    m_assets.insert(QStringLiteral("/monitor.js"), {"text/javascript; charset=utf-8", resource(QStringLiteral("monitor.js"))});
    m_assets.insert(QStringLiteral("/favicon.svg"), {"image/svg+xml", resource(QStringLiteral("favicon.svg"))});
}

QByteArray MonitorHttpServer::audiencePage(bool overlay) const
{
    QByteArray page = m_assets.value(QStringLiteral("/audience")).body;
    // The overlay is the same page on a transparent background, set before
    // the first paint so a stream mixer never shows a flash of colour.
    if (overlay)
        page.replace("<body class=\"audience\">", "<body class=\"audience overlay\">");
    return page;
}

bool MonitorHttpServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket)
{
    // One request per connection: a request sent behind the first (after it
    // was told the connection closes) gets nothing.
    if (socket->property(kAnswered).toBool())
        return true;
    socket->setProperty(kAnswered, true);
    if (request.method() != QHttpServerRequest::Method::Get) {
        respond(socket, 405, kText, "The field monitor only reads: use GET.\n");
        return true;
    }
    const QString path = request.url().path();
    // Accepting a WebSocket upgrade means answering nothing here: the
    // server's own handshake follows and hands the connection over as a live
    // feed. Upgrades elsewhere are refused and closed.
    if (request.value("upgrade").compare("websocket", Qt::CaseInsensitive) == 0) {
        if (path != QLatin1String("/ws"))
            return false;
        if (!originAllowed(request)) {
            // Refused before the handshake; the server closes the connection after this answer.
            respond(socket, 403, kText, "The live feed is for the field monitor's own pages.\n");
            return false;
        }
        return true;
    }
    if (path == QLatin1String("/api/state")) {
        respond(socket, 200, kJson, FieldStateJson::fieldBytes(*m_feed.latest()));
    } else if (path == QLatin1String("/api/matches")) {
        respond(socket, 200, kJson, FieldStateJson::matchesBytes(*m_feed.latestMatches()));
    } else if (path == QLatin1String("/audience")) {
        const bool overlay = QUrlQuery(request.url()).queryItemValue(QStringLiteral("overlay")) == QLatin1String("1");
        respond(socket, 200, kHtml, audiencePage(overlay));
    } else if (path == kTelemetryPath || path.startsWith(kTelemetryPath + QLatin1Char('/'))) {
        serveTelemetry(socket, request.url().path(QUrl::FullyEncoded));
    } else if (path == QLatin1String("/ws")) {
        respond(socket, 400, kText, "This address is the live feed: open it as a WebSocket.\n");
    } else if (const auto asset = m_assets.constFind(path); asset != m_assets.constEnd()) {
        respond(socket, 200, asset->type, asset->body, path != QLatin1String("/"));
    } else {
        return false;
    }
    return true;
}

void MonitorHttpServer::serveTelemetry(QTcpSocket* socket, const QString& path)
{
    if (path == kTelemetryPath || path == kTelemetryPath + QLatin1Char('/')) {
        const QString latest = m_telemetry.LatestReport();
        if (latest.isEmpty())
            respond(socket, 404, kText, "No match has been recorded yet.\n");
        else
            respond(socket, 302, kText, "The last match's report.\n", false,
                    {{}, (kTelemetryPath + QLatin1Char('/') + latest).toUtf8()});
        return;
    }
    // The encoded path: a name that needs encoding is none of the folder's.
    auto file = m_telemetry.Open(path.mid(kTelemetryPath.size() + 1));
    if (!file) {
        respond(socket, 404, kText, "No such match report.\n");
        return;
    }
    // Nothing more is read from this connection: what follows the request is never answered.
    QObject::disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
    socket->write(head(200, file->type, file->size, false, {kReportPolicy, {}}));
    emit fileAnswerStarted(socket);
    auto* answer = new FileAnswer(socket, std::move(file->file), file->size);
    answer->pump();
}

bool MonitorHttpServer::originAllowed(const QHttpServerRequest& request) const
{
    // Clients that are not browsers send no Origin; a browser sends the page's.
    const QByteArray origin = request.value("origin");
    if (origin.isEmpty() || m_allowForeignOrigins)
        return true;
    // The page's own site: the scheme's host and port are those the browser asked for.
    const QUrl from(QString::fromLatin1(origin));
    const QUrl asked(QStringLiteral("http://") + QString::fromLatin1(request.value("host")));
    return from.scheme() == QLatin1String("http") && from.isValid() && asked.isValid()
           && from.host().compare(asked.host(), Qt::CaseInsensitive) == 0 && from.port(80) == asked.port(80);
}

void MonitorHttpServer::missingHandler(const QHttpServerRequest&, QTcpSocket* socket)
{
    respond(socket, 404, kText, "Not here. The field monitor is at /, the audience view at /audience.\n");
}

QByteArray MonitorHttpServer::head(int status, const QByteArray& type, qint64 length, bool cacheable,
                                   const Extra& extra)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason(status) + "\r\n";
    auto header = [&out](const QByteArray& name, const QByteArray& value) { out += name + ": " + value + "\r\n"; };
    header("Content-Type", type);
    header("Content-Length", QByteArray::number(length));
    header("Cache-Control", cacheable ? "max-age=60" : "no-store");
    header("X-Content-Type-Options", "nosniff");
    header("Referrer-Policy", "no-referrer");
    header("Content-Security-Policy", extra.contentSecurityPolicy.isEmpty() ? kPagePolicy : extra.contentSecurityPolicy);
    if (!extra.location.isEmpty())
        header("Location", extra.location);
    if (status == 405)
        header("Allow", "GET");
    header("Connection", "close");
    return out + "\r\n";
}

void MonitorHttpServer::respond(QTcpSocket* socket, int status, const QByteArray& type, const QByteArray& body,
                                bool cacheable, const Extra& extra)
{
    QObject::disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
    socket->write(head(status, type, body.size(), cacheable, extra) + body);
    socket->disconnectFromHost();
}
