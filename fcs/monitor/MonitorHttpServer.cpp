#include "fcs/monitor/MonitorHttpServer.h"

#include "fcs/core/FieldSnapshotFeed.h"
#include "fcs/monitor/FieldStateJson.h"

#include <QFile>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QTcpSocket>
#include <QUrl>
#include <QUrlQuery>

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
    if (request.method() != QHttpServerRequest::Method::Get) {
        respond(request, socket, 405, kText, "The field monitor only reads: use GET.\n");
        return true;
    }
    const QString path = request.url().path();
    // Accepting a WebSocket upgrade means answering nothing here: the
    // server's own handshake follows and hands the connection over as a live
    // feed. Upgrades elsewhere are refused and closed.
    if (request.value("upgrade").compare("websocket", Qt::CaseInsensitive) == 0)
        return path == QLatin1String("/ws");
    if (path == QLatin1String("/api/state")) {
        respond(request, socket, 200, kJson, FieldStateJson::fieldBytes(*m_feed.latest()));
    } else if (path == QLatin1String("/api/matches")) {
        respond(request, socket, 200, kJson, FieldStateJson::matchesBytes(*m_feed.latestMatches()));
    } else if (path == QLatin1String("/audience")) {
        const bool overlay = QUrlQuery(request.url()).queryItemValue(QStringLiteral("overlay")) == QLatin1String("1");
        respond(request, socket, 200, kHtml, audiencePage(overlay));
    } else if (path == kTelemetryPath || path.startsWith(kTelemetryPath + QLatin1Char('/'))) {
        serveTelemetry(request, socket, request.url().path(QUrl::FullyEncoded));
    } else if (path == QLatin1String("/ws")) {
        respond(request, socket, 400, kText, "This address is the live feed: open it as a WebSocket.\n");
    } else if (const auto asset = m_assets.constFind(path); asset != m_assets.constEnd()) {
        respond(request, socket, 200, asset->type, asset->body, path != QLatin1String("/"));
    } else {
        return false;
    }
    return true;
}

void MonitorHttpServer::serveTelemetry(const QHttpServerRequest& request, QTcpSocket* socket, const QString& path)
{
    if (path == kTelemetryPath || path == kTelemetryPath + QLatin1Char('/')) {
        const QString latest = m_telemetry.LatestReport();
        if (latest.isEmpty())
            respond(request, socket, 404, kText, "No match has been recorded yet.\n");
        else
            respond(request, socket, 302, kText, "The last match's report.\n", false,
                    {{}, (kTelemetryPath + QLatin1Char('/') + latest).toUtf8()});
        return;
    }
    // The encoded path: a name that needs encoding is none of the folder's.
    const auto file = m_telemetry.Read(path.mid(kTelemetryPath.size() + 1));
    if (!file) {
        respond(request, socket, 404, kText, "No such match report.\n");
        return;
    }
    respond(request, socket, 200, file->type, file->body, false, {kReportPolicy, {}});
}

void MonitorHttpServer::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket)
{
    respond(request, socket, 404, kText, "Not here. The field monitor is at /, the audience view at /audience.\n");
}

void MonitorHttpServer::respond(const QHttpServerRequest& request, QTcpSocket* socket, int status,
                                const QByteArray& type, const QByteArray& body, bool cacheable, const Extra& extra)
{
    QHttpServerResponder responder = makeResponder(request, socket);
    responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(status));
    responder.writeHeader("Content-Type", type);
    responder.writeHeader("Content-Length", QByteArray::number(body.size()));
    responder.writeHeader("Cache-Control", cacheable ? "max-age=60" : "no-store");
    responder.writeHeader("X-Content-Type-Options", "nosniff");
    responder.writeHeader("Referrer-Policy", "no-referrer");
    responder.writeHeader("Content-Security-Policy",
                          extra.contentSecurityPolicy.isEmpty() ? kPagePolicy : extra.contentSecurityPolicy);
    if (!extra.location.isEmpty())
        responder.writeHeader("Location", extra.location);
    if (status == 405)
        responder.writeHeader("Allow", "GET");
    responder.writeHeader("Connection", "close");
    responder.writeBody(body);
    socket->disconnectFromHost();
}
