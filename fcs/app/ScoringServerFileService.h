#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <atomic>
#include <functional>

// How every transfer reaches the scoring server's file service. Tests shorten
// the time-outs; the program uses the defaults.
struct FileServiceSettings {
    quint32 address = 0; // host order
    quint16 port = 0;
    QString user;
    QString password;
    int connectTimeoutMs = 2000;
    int connectAttempts = 3;
    // Once logged in: longest wait for one server reply. A transfer slower
    // than lowSpeedBytesPerSecond for stallSeconds is given up, and none may
    // take longer than transferSeconds plus a second per transferRateBytes.
    int responseTimeoutSeconds = 10;
    int stallSeconds = 20;
    int lowSpeedBytesPerSecond = 1024;
    int transferSeconds = 60;
    qint64 transferRateBytes = 64 * 1024;
    // A fetched file larger than this is refused (a server that never stops sending).
    qint64 maxFetchBytes = 16 * 1024 * 1024;
};

struct FileServiceResult {
    bool ok = false;
    bool loggedIn = false; // the server accepted the login
    bool aborted = false;  // abandoned by the abort flag (shutdown)
    bool localFailure = false; // the local file could not be read
    bool loginRefused = false; // the server answered, and refused the user name or password
    QString error;         // the file service's error text when !ok
    QByteArray data;       // the fetched bytes
};

// Login, fetch, upload and delete over FTP (passive, image mode). Every call
// opens its own connection and closes it afterwards, and blocks its caller for
// at most the time-outs: it runs on the transfer worker (and for the test login
// at start-up). Remote names are paths relative to the login directory with "/".
class ScoringFileService {
public:
    // The abort flag, when given, is read while a transfer runs; setting it
    // abandons the transfer within about a tenth of a second.
    explicit ScoringFileService(FileServiceSettings settings,
                                const std::atomic<bool>* abort = nullptr);

    FileServiceResult TestLogin() const;
    FileServiceResult Fetch(const QString& remoteName) const;
    // Sends the local file from byte offset on, to a temporary name beside the
    // remote one, renamed over it only once the server has every byte: the
    // server's copy is whole or untouched. Creates the remote directories
    // that are missing. The file is opened for this call only.
    FileServiceResult Upload(const QString& localPath, const QString& remoteName, qint64 offset = 0) const;
    // The name an upload goes to before it is renamed.
    static QString TemporaryName(const QString& remoteName);
    FileServiceResult Delete(const QString& remoteName) const;

    QString url(const QString& remoteName) const;
    const FileServiceSettings& settings() const { return m_settings; }

private:
    struct Request;
    FileServiceResult perform(const Request& request) const;
    // The whole transfer's limit for this many bytes.
    long transferTimeoutMs(qint64 bytes) const;

    FileServiceSettings m_settings;
    const std::atomic<bool>* m_abort;
};
