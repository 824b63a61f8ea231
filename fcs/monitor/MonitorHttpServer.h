#pragma once

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QHash>

class FieldSnapshotFeed;

// The field monitor's pages and API, read-only: GET is answered, every other
// method gets 405. Each answer closes its connection, so that an open
// connection is a viewer's live feed or a request on its way. Pages, scripts
// and styles come from the program's own resources.
class MonitorHttpServer : public QAbstractHttpServer {
    Q_OBJECT

public:
    explicit MonitorHttpServer(const FieldSnapshotFeed& feed, QObject* parent = nullptr);

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    struct Asset {
        QByteArray type;
        QByteArray body;
    };

    void respond(const QHttpServerRequest& request, QTcpSocket* socket, int status,
                 const QByteArray& type, const QByteArray& body, bool cacheable = false);
    QByteArray audiencePage(bool overlay) const;

    const FieldSnapshotFeed& m_feed;
    QHash<QString, Asset> m_assets;
};
