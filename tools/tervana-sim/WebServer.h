#pragma once

#include "tools/tervana-sim/ModuleWebPages.h"

#include <QByteArray>
#include <QString>
#include <thread>
#include <vector>

// Misbehaviours of the module's web server, for tests.
struct WebFaults {
    bool silent = false; // reads every request and never answers
    int slowMs = 0;      // every answer waits this long
    bool close = false;  // closes every connection without an answer
    bool reset = false;  // resets every connection without an answer
};

// The module's web server: HTTP/1.0 and 1.1 GET, one request per connection,
// on a thread of its own that Stop wakes and joins. Requests are bounded in
// size and time, so no peer can hold the server or make it grow.
class WebServer {
public:
    static constexpr int kMaxRequestBytes = 8192;
    static constexpr int kMaxClients = 16;
    static constexpr int kRequestDeadlineMs = 3000;
    static constexpr int kSilentHoldMs = 60000;

    explicit WebServer(ModuleWebPages& pages, WebFaults faults = {});
    ~WebServer();
    WebServer(const WebServer&) = delete;
    WebServer& operator=(const WebServer&) = delete;

    // Binds and listens on the calling thread, nothing served yet.
    bool Listen(const QString& address, quint16 port, QString* error = nullptr);
    // Listens (unless Listen did) and serves on the server's thread.
    bool Start(const QString& address, quint16 port, QString* error = nullptr);
    void Stop();
    quint16 port() const { return m_port; }

    // The request head (up to the blank line): 0 and the target when it is a
    // GET this server answers, else the HTTP status to refuse it with.
    static int ParseRequestHead(const QByteArray& head, QByteArray& target);
    static QByteArray FormatReply(const WebReply& reply);
    // The end of the head in bytes read so far (past the blank line), -1 none.
    static qsizetype HeadEnd(const QByteArray& bytes);

private:
    struct Client {
        int fd = -1;
        QString address;
        QByteArray in;
        QByteArray out;
        long long deadline = 0; // request incomplete by then: dropped
        long long replyDue = -1; // when out may leave; -1 not yet known
        bool answered = false;   // the head is in, no more reading
        bool sending = false;    // the answer is leaving
        long long NextEvent(long long now) const
        {
            return answered && replyDue > now && !sending ? replyDue : deadline;
        }
    };

    void Run();
    void Accept();
    void Receive(Client& client);
    void Answer(Client& client);
    bool Send(Client& client);
    void Drop(Client& client, bool reset = false);
    int NextTimeoutMs() const;

    ModuleWebPages& m_pages;
    WebFaults m_faults;
    int m_listen = -1;
    int m_wake = -1;
    quint16 m_port = 0;
    std::vector<Client> m_clients;
    std::thread m_thread;
};
