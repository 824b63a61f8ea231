#pragma once

#include "fcs/monitor/ViewerGate.h"

#include <QObject>
#include <QTimer>
#include <atomic>
#include <memory>
#include <vector>

class FieldSnapshotFeed;
class MonitorHttpServer;
class QWebSocket;
struct FieldSnapshot;

// What the monitor's own thread tells the rest of the program.
struct MonitorCounters {
    std::atomic<int> viewers{0};
    std::atomic<int> liveViewers{0};
    std::atomic<int> droppedSlow{0};
    // The most bytes one connection has had waiting in the program: the
    // memory a viewer can make the monitor hold, whatever it asks for.
    std::atomic<qint64> peakQueuedBytes{0};
};

// The field monitor at work on its own thread: the pages and API, the live
// feed's WebSockets, and the pushes of the latest snapshot, at most ten a
// second and only when the field changed.
class MonitorService : public QObject {
    Q_OBJECT

public:
    static constexpr int kPushIntervalMs = 100;

    MonitorService(const FieldSnapshotFeed& feed, ViewerGate::Limits limits, MonitorCounters& counters,
                   const QString& telemetryFolder = {}, bool allowForeignOrigins = false);
    ~MonitorService() override;

    bool listen(const QHostAddress& address, quint16 port, QString& error);
    quint16 port() const;

private:
    void takeWebSockets();
    void forget(QWebSocket* viewer);
    void push();
    void sweep();
    void count();

    const FieldSnapshotFeed& m_feed;
    MonitorCounters& m_counters;
    MonitorHttpServer* m_http;
    ViewerGate* m_gate;
    QTimer m_pushTimer;
    QTimer m_sweepTimer;
    std::vector<QWebSocket*> m_viewers;
    std::shared_ptr<const FieldSnapshot> m_pushed;
};
