/*
 * Runs on the monitor thread and ties together the HTTP server, the gate that owns the listening
 * socket, and the WebSocket viewers. The gate accepts TCP connections and is bound to the HTTP
 * server only once it listens; upgraded connections come back through takeWebSockets, which keeps
 * only those asking for /ws and sends each the current field. A push timer runs while any viewer
 * is connected and sends the latest snapshot every 100 ms, only when it is a new one; a sweep
 * timer has the gate drop stale connections. Each of these steps ends in count(), which refreshes
 * the shared counters.
 */
#include "fcs/monitor/MonitorService.h"

#include "fcs/core/FieldSnapshotFeed.h"
#include "fcs/monitor/FieldStateJson.h"
#include "fcs/monitor/MonitorHttpServer.h"

#include <QWebSocket>
#include <algorithm>

namespace {
constexpr int kSweepIntervalMs = 500;
// Viewers send nothing but control frames; anything larger is not a viewer.
constexpr qint64 kMaxIncomingBytes = 4096;
}

MonitorService::MonitorService(const FieldSnapshotFeed& feed, ViewerGate::Limits limits,
                               MonitorCounters& counters, const QString& telemetryFolder, bool allowForeignOrigins)
    : m_feed(feed), m_counters(counters), m_http(new MonitorHttpServer(feed, telemetryFolder, this)),
      m_gate(new ViewerGate(limits))
{
    // Connected before the first connection: without it upgrades are refused.
    connect(m_http, &QAbstractHttpServer::newWebSocketConnection, this, &MonitorService::takeWebSockets);
    m_http->setAllowForeignOrigins(allowForeignOrigins);
    // Lets the gate switch a connection to the file time limit as soon as the HTTP server starts
    // sending a file on it.
    connect(m_http, &MonitorHttpServer::fileAnswerStarted, m_gate, &ViewerGate::markFileAnswer);
    m_pushTimer.setInterval(kPushIntervalMs);
    connect(&m_pushTimer, &QTimer::timeout, this, &MonitorService::push);
    m_sweepTimer.setInterval(kSweepIntervalMs);
    connect(&m_sweepTimer, &QTimer::timeout, this, &MonitorService::sweep);
}

MonitorService::~MonitorService()
{
    m_pushTimer.stop();
    // Disconnecting first keeps abort() from reaching forget() for a viewer while the vector is
    // being walked.
    for (QWebSocket* viewer : m_viewers) {
        viewer->disconnect(this);
        viewer->abort();
    }
    m_viewers.clear();
}

bool MonitorService::listen(const QHostAddress& address, quint16 port, QString& error)
{
    if (!m_gate->listen(address, port)) {
        error = m_gate->errorString();
        // On failure the gate is deleted and left null; port(), push(), sweep() and count() each
        // check for that.
        delete m_gate;
        m_gate = nullptr;
        return false;
    }
    m_http->bind(m_gate); // the HTTP server takes the gate as its child
    m_sweepTimer.start();
    return true;
}

quint16 MonitorService::port() const
{
    return m_gate ? m_gate->serverPort() : 0;
}

void MonitorService::takeWebSockets()
{
    while (m_http->hasPendingWebSocketConnections()) {
        // release() takes the socket out of the server's hands; setParent below makes this service
        // its owner.
        QWebSocket* viewer = m_http->nextPendingWebSocketConnection().release();
        if (!viewer)
            continue;
        viewer->setParent(this);
        // Connected before the path check, so a viewer closed for the wrong path is still deleted
        // once it disconnects.
        connect(viewer, &QWebSocket::disconnected, this, [this, viewer] { forget(viewer); });
        if (viewer->requestUrl().path() != QLatin1String("/ws")) {
            viewer->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("The live feed is at /ws"));
            continue;
        }
        viewer->setMaxAllowedIncomingFrameSize(kMaxIncomingBytes);
        viewer->setMaxAllowedIncomingMessageSize(kMaxIncomingBytes);
        // The gate keeps TCP sockets, not WebSockets, so the live connection is found by its peer
        // address and port.
        m_gate->markLive(viewer->peerAddress(), viewer->peerPort());
        m_viewers.push_back(viewer);
        // A newcomer sees the field at once, then every change.
        viewer->sendTextMessage(QString::fromUtf8(FieldStateJson::fieldBytes(*m_feed.latest())));
        // The timer runs only while there are viewers; starting it records the snapshot just sent,
        // so the first tick pushes only a newer one.
        if (!m_pushTimer.isActive()) {
            m_pushed = m_feed.latest();
            m_pushTimer.start();
        }
    }
    count();
}

void MonitorService::forget(QWebSocket* viewer)
{
    // A viewer refused for its path was never added, so erasing it then changes nothing.
    std::erase(m_viewers, viewer);
    viewer->deleteLater();
    if (m_viewers.empty())
        m_pushTimer.stop();
    count();
}

void MonitorService::push()
{
    const std::shared_ptr<const FieldSnapshot> latest = m_feed.latest();
    // Compared by pointer: the same shared snapshot means the field has not changed, so nothing is
    // sent.
    if (latest == m_pushed)
        return;
    m_pushed = latest;
    const QString message = QString::fromUtf8(FieldStateJson::fieldBytes(*latest));
    for (QWebSocket* viewer : m_viewers)
        viewer->sendTextMessage(message);
    // Checked after sending, so a viewer whose backlog this message took over the limit is dropped
    // on this tick.
    if (m_gate)
        m_counters.droppedSlow += m_gate->dropSlowViewers();
    count();
}

void MonitorService::sweep()
{
    if (m_gate)
        m_gate->sweep();
    count();
}

void MonitorService::count()
{
    // viewers counts every open connection the gate holds (pages, files and live feeds);
    // liveViewers counts only the WebSockets.
    m_counters.viewers = m_gate ? m_gate->viewerCount() : 0;
    m_counters.liveViewers = static_cast<int>(m_viewers.size());
    if (m_gate)
        m_counters.peakQueuedBytes = m_gate->peakQueuedBytes();
}
