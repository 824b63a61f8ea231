#pragma once

#include "fcs/monitor/TelemetryFiles.h"

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QHash>

class FieldSnapshotFeed;

// The field monitor's pages and API, read-only: GET is answered, every other
// method gets 405. One request per connection: each answer closes it, and
// whatever else was sent on it is never answered, so that an open connection
// is a viewer's live feed, a file being sent or a request on its way. Files
// go out in pieces as the reader takes them. Pages, scripts
// and styles come from the program's own resources; /telemetry leads to the
// last match's report, and /telemetry/NAME serves a report or CSV of the
// telemetry folder, nothing else.
class MonitorHttpServer : public QAbstractHttpServer {
    Q_OBJECT

public:
    // telemetryFolder: where the match reports lie; empty when there are none.
    MonitorHttpServer(const FieldSnapshotFeed& feed, const QString& telemetryFolder, QObject* parent = nullptr);

    // A browser page from another site may open the live feed (off: only the
    // monitor's own pages, and clients that are not browsers, may).
    void setAllowForeignOrigins(bool allow) { m_allowForeignOrigins = allow; }

signals:
    // The connection now sends a file, which takes longer than a page.
    void fileAnswerStarted(QTcpSocket* socket);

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
    static QByteArray head(int status, const QByteArray& type, qint64 length, bool cacheable, const Extra& extra);
    void respond(QTcpSocket* socket, int status, const QByteArray& type, const QByteArray& body,
                 bool cacheable = false, const Extra& extra = {});
    bool originAllowed(const QHttpServerRequest& request) const;
    void serveTelemetry(QTcpSocket* socket, const QString& path);
    QByteArray audiencePage(bool overlay) const;

    const FieldSnapshotFeed& m_feed;
    TelemetryFiles m_telemetry;
    QHash<QString, Asset> m_assets;
    bool m_allowForeignOrigins = false;
};
