#pragma once

#include "tools/tervana-sim/WireLog.h"

#include <QByteArray>
#include <QString>
#include <mutex>
#include <thread>

// How the module makes itself known to discovery.
struct AnnouncerConfig {
    bool enabled = true;
    QString bindAddress;          // the socket's local address; 0.0.0.0 hears broadcast requests
    quint16 port = 30303;         // bound, and where announcements go
    QString announceTo = QStringLiteral("255.255.255.255");
    int intervalMs = 3000;        // between unprompted announcements
    QByteArray name;
    QByteArray mac;               // empty: one made from the name
    QByteArray status = "A";      // status line: A, Y, O, OL, E:HOLDER, U:HOLDER
};

// The module's discovery side: a UDP socket that announces the brick name, the
// hardware address and the status line every interval to announceTo, and
// answers every request ("D") at once to its sender. Runs on a thread of its
// own that Stop wakes and joins.
class Announcer {
public:
    Announcer(AnnouncerConfig config, WireLog& wireLog);
    ~Announcer();
    Announcer(const Announcer&) = delete;
    Announcer& operator=(const Announcer&) = delete;

    // Binds on the calling thread (port taken: error), nothing sent yet.
    bool Bind(QString* error = nullptr);
    // Binds (unless Bind did), then serves.
    bool Start(QString* error = nullptr);
    void Stop();
    // Changes what later announcements say; safe from any thread.
    void SetStatus(const QByteArray& status);
    QByteArray Announcement() const;

    // "NAME\r\nMAC\r\nSTATUS\r\n".
    static QByteArray Format(const QByteArray& name, const QByteArray& mac, const QByteArray& status);
    // A stable made-up hardware address for a brick name.
    static QByteArray MacFor(const QByteArray& name);
    // Whether a status line is one a module sends.
    static bool IsValidStatus(const QByteArray& status);
    // Whether this process runs in a network namespace other than the
    // machine's own: not that of process 1, or one made with "ip netns";
    // false when that cannot be told.
    static bool InPrivateNetwork();
    // False when the announcements would be broadcast on the machine's own
    // network: they are then not sent (requests are still answered).
    bool announcing() const { return m_announcing; }

private:
    void Run();
    void SendTo(const QByteArray& bytes, const void* address);

    AnnouncerConfig m_config;
    WireLog& m_wireLog;
    mutable std::mutex m_mutex;
    QByteArray m_status;
    bool m_announcing = false;
    int m_socket = -1;
    int m_wake = -1;
    std::thread m_thread;
};
