#pragma once

#include "fcs/monitor/MonitorAddress.h"
#include "fcs/monitor/MonitorService.h"
#include "fcs/monitor/ViewerGate.h"

#include <QString>
#include <memory>

class FieldSnapshotFeed;
class QThread;

// The field monitor: a read-only web server on a thread of its own that
// shows the field snapshots to browsers. Nothing a viewer does reaches the
// thread that publishes the snapshots.
class MonitorServer {
public:
    // telemetryFolder: the match reports it links to and serves; empty: none.
    explicit MonitorServer(const FieldSnapshotFeed& feed, ViewerGate::Limits limits = {},
                           QString telemetryFolder = {});
    ~MonitorServer();
    MonitorServer(const MonitorServer&) = delete;
    MonitorServer& operator=(const MonitorServer&) = delete;

    // Listens at the address (port 0: any free port); false with error() set
    // when it cannot. Returns once it listens or has failed.
    bool Start(const MonitorAddress& where);
    // Before Start: let pages of other sites open the live feed.
    void setAllowForeignOrigins(bool allow) { m_allowForeignOrigins = allow; }
    // Closes every connection and joins the thread.
    void Stop();

    bool isRunning() const;
    quint16 port() const { return m_port; }
    // Where it listens, with the port it got; empty when it does not.
    MonitorAddress address() const { return m_where; }
    QString error() const { return m_error; }
    const MonitorCounters& counters() const { return m_counters; }
    // One line for the main window: where it listens, its viewers, those dropped.
    QString statusText() const;

private:
    const FieldSnapshotFeed& m_feed;
    ViewerGate::Limits m_limits;
    QString m_telemetryFolder;
    bool m_allowForeignOrigins = false;
    MonitorAddress m_where;
    MonitorCounters m_counters;
    std::unique_ptr<QThread> m_thread;
    quint16 m_port = 0;
    QString m_error;
};
