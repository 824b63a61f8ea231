/*
 * Starts and stops the monitor service on a thread of its own and reports its state to the calling
 * thread. Start builds a MonitorThread, which constructs the MonitorService inside run(), tries to
 * listen, and hands the outcome back through a promise before entering its event loop; Start
 * blocks on the matching future. The counters are shared by reference with the service and read
 * here through atomics. Stop quits the loop, joins the thread and zeroes the viewer counts, and
 * Start calls it first so a previous run is always ended.
 */
#include "fcs/monitor/MonitorServer.h"

#include <QThread>
#include <future>

namespace {
// Runs the service on its own event loop; the service lives and dies there.
class MonitorThread : public QThread {
public:
    MonitorThread(const FieldSnapshotFeed& feed, ViewerGate::Limits limits, MonitorCounters& counters,
                  MonitorAddress where, QString telemetryFolder, bool allowForeignOrigins)
        : m_feed(feed), m_limits(limits), m_counters(counters), m_where(where),
          m_telemetryFolder(std::move(telemetryFolder)), m_allowForeignOrigins(allowForeignOrigins)
    {
        setObjectName(QStringLiteral("field monitor"));
    }

    struct Outcome {
        bool listening = false;
        quint16 port = 0;
        QString error;
    };
    std::future<Outcome> outcome() { return m_outcome.get_future(); }

protected:
    void run() override
    {
        // Built inside run() so the service and every object it parents belong to this thread; it
        // is destroyed when run() returns, which for a listening service is after exec() ends.
        MonitorService service(m_feed, m_limits, m_counters, m_telemetryFolder, m_allowForeignOrigins);
        Outcome outcome;
        outcome.listening = service.listen(m_where.listenAddress(), m_where.port, outcome.error);
        outcome.port = service.port();
        // Read before the outcome is moved into the promise.
        const bool listening = outcome.listening;
        // Setting the value wakes Start; when listening failed, run() returns at once and the
        // thread ends without ever running an event loop.
        m_outcome.set_value(std::move(outcome));
        if (listening)
            exec();
    }

private:
    const FieldSnapshotFeed& m_feed;
    ViewerGate::Limits m_limits;
    MonitorCounters& m_counters;
    MonitorAddress m_where;
    QString m_telemetryFolder;
    bool m_allowForeignOrigins;
    std::promise<Outcome> m_outcome;
};
}

MonitorServer::MonitorServer(const FieldSnapshotFeed& feed, ViewerGate::Limits limits, QString telemetryFolder)
    : m_feed(feed), m_limits(limits), m_telemetryFolder(std::move(telemetryFolder))
{
}

MonitorServer::~MonitorServer()
{
    Stop();
}

bool MonitorServer::Start(const MonitorAddress& where)
{
    Stop();
    m_error.clear();
    auto thread = std::make_unique<MonitorThread>(m_feed, m_limits, m_counters, where, m_telemetryFolder,
                                                 m_allowForeignOrigins);
    std::future<MonitorThread::Outcome> outcome = thread->outcome();
    thread->start();
    // Binding a socket does not wait on the network; the bound only guards a broken system.
    if (outcome.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        m_error = QStringLiteral("the monitor's thread did not start");
        thread->quit();
        thread->wait();
        return false;
    }
    const MonitorThread::Outcome result = outcome.get();
    if (!result.listening) {
        m_error = result.error;
        // The thread is already leaving run() without exec(), so waiting only joins it.
        thread->wait();
        return false;
    }
    m_port = result.port;
    // The stored address carries the port actually bound, so a request for port 0 reports the port
    // the system chose.
    m_where = {where.address, m_port};
    // Ownership moves here only on success; on each failure path the local unique_ptr deletes the
    // joined thread on return.
    m_thread = std::move(thread);
    return true;
}

void MonitorServer::Stop()
{
    if (!m_thread)
        return;
    m_thread->quit();
    m_thread->wait();
    m_thread.reset();
    m_port = 0;
    m_where = {};
    // The service that kept these current is gone, so they are reset here; droppedSlow and
    // peakQueuedBytes are left as they were.
    m_counters.viewers = 0;
    m_counters.liveViewers = 0;
}

bool MonitorServer::isRunning() const
{
    // False also when run() has ended on its own after a successful Start.
    return m_thread && m_thread->isRunning();
}

QString MonitorServer::statusText() const
{
    if (!m_thread)
        return {};
    // Each counter is loaded once so the number and its word agree: 1 gives "1 viewer", 2 gives "2
    // viewers".
    const int viewers = m_counters.viewers;
    const int dropped = m_counters.droppedSlow;
    return QStringLiteral("Field monitor %1: %2 %3, %4 dropped")
        .arg(m_where.describe())
        .arg(viewers)
        .arg(viewers == 1 ? QStringLiteral("viewer") : QStringLiteral("viewers"))
        .arg(dropped);
}
