#pragma once

#include "fcs/monitor/TelemetryFiles.h"

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QHash>

class FieldSnapshotFeed;

// The field monitor's pages and API, read-only: GET is answered, every other
// method gets 405. Each answer closes its connection, so that an open
// connection is a viewer's live feed or a request on its way. Pages, scripts
// and styles come from the program's own resources; /telemetry leads to the
// last match's report, and /telemetry/NAME serves a report or CSV of the
// telemetry folder, nothing else.
class MonitorHttpServer : public QAbstractHttpServer {
    Q_OBJECT

public:
    // telemetryFolder: where the match reports lie; empty when there are none.
    MonitorHttpServer(const FieldSnapshotFeed& feed, const QString& telemetryFolder, QObject* parent = nullptr);

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    struct Asset {
        QByteArray type;
        QByteArray body;
    };

    struct Extra {
        QByteArray contentSecurityPolicy; // empty: the pages' own
        QByteArray location;              // a redirect's target
    };
    void respond(const QHttpServerRequest& request, QTcpSocket* socket, int status,
                 const QByteArray& type, const QByteArray& body, bool cacheable = false, const Extra& extra = {});
    void serveTelemetry(const QHttpServerRequest& request, QTcpSocket* socket, const QString& path);
    QByteArray audiencePage(bool overlay) const;

    const FieldSnapshotFeed& m_feed;
    TelemetryFiles m_telemetry;
    QHash<QString, Asset> m_assets;
};
