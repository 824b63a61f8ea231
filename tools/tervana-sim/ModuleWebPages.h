#pragma once

#include "tools/tervana-sim/ModuleCounters.h"

#include <QByteArray>
#include <QString>
#include <map>

// What the module's web pages show.
struct WebPagesConfig {
    QString name = QStringLiteral("NXT");   // the brick's name (the module's host name)
    QString address = QStringLiteral("127.0.0.1");
    QByteArray password;                     // the field password exclusive use asks for
    QString heldBy;                          // a station that holds exclusive use at start
    QString version = QStringLiteral("V2.10/2012-05-14");
    QString batteryVoltage = QStringLiteral("12.100");
    QString usbVoltage = QStringLiteral("5.020");
    QString lastError;                       // the module's own last error text
    QByteArray logo;                         // empty: a picture drawn from the name
    bool frozen = false;                     // the figures never move (a hung module)
};

struct WebReply {
    int status = 200;
    QByteArray contentType = "text/html";
    QByteArray body;
};

// The module's pages, apart from any socket: a request target and the
// requesting station's address in, the reply out. Used by one thread.
class WireLog;

class ModuleWebPages {
public:
    static constexpr const char* kAcquired = "Exclusive use successfully acquired";
    static constexpr const char* kInvalidPassword = "Invalid Password";
    static constexpr const char* kHeldBy = "Exclusive use already held by ";

    ModuleWebPages(WebPagesConfig config, const ModuleCounters& counters);

    WebReply Get(const QByteArray& target, const QString& client);
    // Where each exclusive-use request is noted (its station and result, never the password).
    void SetWireLog(WireLog* wireLog) { m_wireLog = wireLog; }

    QString holder() const { return m_holder; }
    int pagesServed() const { return m_pagesServed; }
    // The picture served when no logo file was given: small, drawn in code.
    static QByteArray DrawDefaultLogo(const QString& name);
    // Decodes %XX and "+" of a query value.
    static QByteArray QueryDecode(QByteArrayView text);

private:
    WebReply ExclusiveUse(const QByteArray& query, const QString& client);
    QByteArray DevicePage(const QString& client) const;
    QByteArray PartialInfo() const;

    WebPagesConfig m_config;
    const ModuleCounters& shown() const { return m_config.frozen ? m_still : m_counters; }

    const ModuleCounters& m_counters;
    const ModuleCounters m_still; // what a frozen module keeps showing
    QString m_holder;
    std::map<QString, QByteArray> m_lastResult; // by station
    QByteArray m_logo;
    int m_pagesServed = 0;
    int m_exclusiveRequests = 0;
    WireLog* m_wireLog = nullptr;
};
