/*
 * Talks FTP to the scoring server through libcurl: a login test, a fetch into memory, an upload
 * and a delete. Each public call builds a Request and hands it to perform, which runs up to
 * connectAttempts fresh connections, driving each through the multi interface so the shared abort
 * flag is noticed while waiting. Uploads go to a ".part" name and are renamed once complete.
 * Settings give the address, credentials, time-outs and size caps; the result says whether the
 * login was accepted, whether it failed locally and what went wrong.
 */
#include "fcs/app/ScoringServerFileService.h"

#include "platform/Text8.h"

#include <QFile>
#include <curl/curl.h>
#include <mutex>

namespace {

void initCurlOnce()
{
    // curl_global_init must run before any handle exists and only once per process, whichever
    // thread makes the first service.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

QString dotted(quint32 address)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(address >> 24)
        .arg((address >> 16) & 0xFF)
        .arg((address >> 8) & 0xFF)
        .arg(address & 0xFF);
}

// Percent-encodes one path segment of 8-bit text.
QByteArray escapeSegment(const QString& segment)
{
    // Encoded to 8-bit text before escaping, so a character outside ASCII becomes percent-escaped
    // bytes rather than being lost by a Latin-1 conversion.
    return Text8::encode(segment).toPercentEncoding();
}

// Made fresh for each attempt, so nothing read or logged in during a failed attempt leaks into the
// next.
struct AttemptState {
    bool loggedIn = false;
    QByteArray data;
    qint64 maxBytes = 0;
    QFile* source = nullptr;
};

// FTP replies arrive here; "230" is the server accepting the login.
size_t onReply(char* buffer, size_t size, size_t count, void* user)
{
    const size_t length = size * count;
    // libcurl passes each server reply line here, so the check looks only at its first three
    // characters.
    if (length >= 3 && buffer[0] == '2' && buffer[1] == '3' && buffer[2] == '0')
        static_cast<AttemptState*>(user)->loggedIn = true;
    return length;
}

size_t onData(char* buffer, size_t size, size_t count, void* user)
{
    auto* state = static_cast<AttemptState*>(user);
    const size_t length = size * count;
    // A reply growing past maxBytes is cut off: returning less than the length makes libcurl end
    // with a write error.
    if (state->data.size() + static_cast<qint64>(length) > state->maxBytes)
        return 0; // ends the transfer with a write error
    state->data.append(buffer, static_cast<qsizetype>(length));
    return length;
}

size_t onRead(char* buffer, size_t size, size_t count, void* user)
{
    auto* state = static_cast<AttemptState*>(user);
    const qint64 got = state->source->read(buffer, static_cast<qint64>(size * count));
    // A read error aborts the upload; 0 at the end of the file ends it normally.
    return got < 0 ? CURL_READFUNC_ABORT : static_cast<size_t>(got);
}

// Failures of reaching the server, worth another connection attempt as long
// as the server has not yet accepted the login.
bool isConnectFailure(CURLcode code)
{
    switch (code) {
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
        return true;
    default:
        return false;
    }
}

} // namespace

// Picks the URL and options perform gives each attempt.
enum class RequestKind { Login, Fetch, Upload, Delete };

struct ScoringFileService::Request {
    RequestKind kind;
    QString remoteName;
    QString localPath;
    qint64 offset = 0;
};

// The abort flag is borrowed and may be null, in which case no transfer is ever abandoned.
ScoringFileService::ScoringFileService(FileServiceSettings settings, const std::atomic<bool>* abort)
    : m_settings(std::move(settings)), m_abort(abort)
{
    initCurlOnce();
}

// Each '/'-separated segment is escaped on its own so the separators stay path separators: "logs/a
// b.csv" becomes "logs/a%20b.csv"; an empty name gives the server's root.
QString ScoringFileService::url(const QString& remoteName) const
{
    QByteArray path;
    const QStringList segments = remoteName.split(QLatin1Char('/'));
    for (qsizetype i = 0; i < segments.size(); ++i) {
        if (i > 0)
            path += '/';
        path += escapeSegment(segments[i]);
    }
    return QStringLiteral("ftp://%1:%2/").arg(dotted(m_settings.address)).arg(m_settings.port)
           + QString::fromLatin1(path);
}

FileServiceResult ScoringFileService::TestLogin() const
{
    return perform({RequestKind::Login, QString(), QString()});
}

FileServiceResult ScoringFileService::Fetch(const QString& remoteName) const
{
    return perform({RequestKind::Fetch, remoteName, QString()});
}

FileServiceResult ScoringFileService::Upload(const QString& localPath, const QString& remoteName,
                                             qint64 offset) const
{
    return perform({RequestKind::Upload, remoteName, localPath, offset});
}

QString ScoringFileService::TemporaryName(const QString& remoteName)
{
    // The name an upload is written under until its rename to remoteName.
    return remoteName + QStringLiteral(".part");
}

FileServiceResult ScoringFileService::Delete(const QString& remoteName) const
{
    return perform({RequestKind::Delete, remoteName, QString()});
}

long ScoringFileService::transferTimeoutMs(qint64 bytes) const
{
    // Time-out grows with size: 30 s plus 1000000 bytes at 10000 bytes/s gives 130 s, i.e. 130000
    // ms; a rate of 0 counts as 1 and the total stops at one hour.
    const qint64 rate = std::max<qint64>(1, m_settings.transferRateBytes);
    const qint64 seconds = std::max(1, m_settings.transferSeconds) + bytes / rate;
    return static_cast<long>(std::min<qint64>(seconds, 3600) * 1000);
}

FileServiceResult ScoringFileService::perform(const Request& request) const
{
    FileServiceResult result;
    const int attempts = std::max(1, m_settings.connectAttempts);
    const QByteArray user = Text8::encode(m_settings.user);
    const QByteArray password = Text8::encode(m_settings.password);
    const bool upload = request.kind == RequestKind::Upload;
    // Uploads target the ".part" name and fetches the file itself; a login test or a delete only
    // opens the root and then sends its commands.
    const QByteArray address = upload ? url(TemporaryName(request.remoteName)).toLatin1()
                               : request.kind == RequestKind::Fetch ? url(request.remoteName).toLatin1()
                                                                    : url(QString()).toLatin1();
    // A file that is not there is as good as removed: the asterisk lets that pass.
    const QByteArray deleteCommand = "*DELE " + Text8::encode(request.remoteName);
    // The rename runs in the file's own folder, where the transfer left the connection.
    const QString fileName = request.remoteName.section(QLatin1Char('/'), -1);
    // Only the last path segment is used, since the rename runs where the transfer left the
    // connection.
    const QByteArray renameFrom = "RNFR " + Text8::encode(TemporaryName(fileName));
    const QByteArray renameTo = "RNTO " + Text8::encode(fileName);

    for (int attempt = 0; attempt < attempts; ++attempt) {
        // Checked before each attempt, so an abort during a retry stops before a new connection is
        // opened.
        if (m_abort && m_abort->load()) {
            result.aborted = true;
            result.error = QStringLiteral("Transfer abandoned");
            return result;
        }
        AttemptState state;
        state.maxBytes = m_settings.maxFetchBytes;
        // Opened again on each attempt, so a retry reads again from the same offset.
        QFile source(request.localPath);
        qint64 bytes = 0;
        if (upload) {
            if (!source.open(QIODevice::ReadOnly) || !source.seek(request.offset)) {
                result.localFailure = true;
                result.error = QStringLiteral("Unable to read %1: %2").arg(request.localPath, source.errorString());
                return result;
            }
            state.source = &source;
            // The bytes left after the offset; an offset past the end gives 0.
            bytes = std::max<qint64>(0, source.size() - request.offset);
        }

        char errorText[CURL_ERROR_SIZE] = {};
        CURL* easy = curl_easy_init();
        if (!easy) {
            result.error = QStringLiteral("Unable to start a file transfer");
            return result;
        }
        curl_slist* commands = nullptr;
        curl_easy_setopt(easy, CURLOPT_URL, address.constData());
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "ftp");
        curl_easy_setopt(easy, CURLOPT_PROXY, ""); // straight to the server, never through a proxy
        curl_easy_setopt(easy, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(easy, CURLOPT_PASSWORD, password.constData());
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        // Each attempt uses a new connection, never a connection left over from an earlier one.
        curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(m_settings.connectTimeoutMs));
        // Every setting here is at least 1, so a zero in the settings never turns a time-out off.
        curl_easy_setopt(easy, CURLOPT_SERVER_RESPONSE_TIMEOUT, static_cast<long>(std::max(1, m_settings.responseTimeoutSeconds)));
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, static_cast<long>(std::max(1, m_settings.lowSpeedBytesPerSecond)));
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, static_cast<long>(std::max(1, m_settings.stallSeconds)));
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorText);
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, onReply);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, &state);
        curl_easy_setopt(easy, CURLOPT_TRANSFERTEXT, 0L); // image mode: bytes as they are
        switch (request.kind) {
        case RequestKind::Login:
            // One attempt, greeting and login included, takes at most the
            // connect time-out: a hung server cannot hold the caller longer.
            curl_easy_setopt(easy, CURLOPT_CONNECT_ONLY, 1L);
            curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(m_settings.connectTimeoutMs));
            break;
        case RequestKind::Fetch:
            curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, transferTimeoutMs(0));
            curl_easy_setopt(easy, CURLOPT_FTP_CREATE_MISSING_DIRS, static_cast<long>(CURLFTP_CREATE_DIR_RETRY));
            // Lets libcurl refuse a file whose announced size is already over the cap; onData
            // enforces it for servers that announce none.
            curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(m_settings.maxFetchBytes));
            curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onData);
            curl_easy_setopt(easy, CURLOPT_WRITEDATA, &state);
            break;
        case RequestKind::Upload:
            curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, transferTimeoutMs(bytes));
            curl_easy_setopt(easy, CURLOPT_FTP_CREATE_MISSING_DIRS, static_cast<long>(CURLFTP_CREATE_DIR_RETRY));
            curl_easy_setopt(easy, CURLOPT_UPLOAD, 1L);
            curl_easy_setopt(easy, CURLOPT_READFUNCTION, onRead);
            curl_easy_setopt(easy, CURLOPT_READDATA, &state);
            curl_easy_setopt(easy, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(bytes));
            // Runs only after a complete transfer: a cut one leaves the real name alone.
            commands = curl_slist_append(commands, renameFrom.constData());
            commands = curl_slist_append(commands, renameTo.constData());
            curl_easy_setopt(easy, CURLOPT_POSTQUOTE, commands);
            break;
        case RequestKind::Delete:
            curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, transferTimeoutMs(0));
            commands = curl_slist_append(commands, deleteCommand.constData());
            // No body is transferred: only the quoted DELE command runs after the login.
            curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
            curl_easy_setopt(easy, CURLOPT_QUOTE, commands);
            break;
        }

        // The multi interface lets the abort flag be checked while waiting.
        CURLM* multi = curl_multi_init();
        curl_multi_add_handle(multi, easy);
        bool aborted = false;
        int running = 1;
        while (true) {
            // Stops when the transfer has finished or the multi handle fails, then checks the
            // abort flag between waits.
            if (curl_multi_perform(multi, &running) != CURLM_OK || running == 0)
                break;
            if (m_abort && m_abort->load()) {
                aborted = true;
                break;
            }
            // Waits at most 100 ms, so an abort is noticed within about that time.
            curl_multi_poll(multi, nullptr, 0, 100, nullptr);
        }
        // If no done message arrives for this handle, the attempt counts as a failed start.
        CURLcode code = aborted ? CURLE_ABORTED_BY_CALLBACK : CURLE_FAILED_INIT;
        if (!aborted) {
            int left = 0;
            while (CURLMsg* message = curl_multi_info_read(multi, &left))
                if (message->msg == CURLMSG_DONE && message->easy_handle == easy)
                    code = message->data.result;
        }
        // The easy handle leaves the multi handle before either is cleaned up, and the command
        // list is freed last, once no handle refers to it.
        curl_multi_remove_handle(multi, easy);
        curl_easy_cleanup(easy);
        curl_multi_cleanup(multi);
        curl_slist_free_all(commands);

        // A login test that ended without error counts as logged in even if no 230 reply was seen.
        result.loggedIn = state.loggedIn || (request.kind == RequestKind::Login && code == CURLE_OK);
        if (code == CURLE_OK) {
            result.ok = true;
            result.loggedIn = true;
            result.error.clear();
            result.data = std::move(state.data);
            return result;
        }
        result.aborted = aborted;
        result.loginRefused = code == CURLE_LOGIN_DENIED;
        // libcurl's own detail is preferred; the generic text for the code fills in when the
        // buffer stayed empty.
        result.error = errorText[0] ? QString::fromLocal8Bit(errorText)
                                    : QString::fromLatin1(curl_easy_strerror(code));
        // Only a failure to reach the server before any login is retried; an abort, a refused
        // login or a failure after login ends the attempts.
        if (aborted || result.loggedIn || !isConnectFailure(code))
            break;
    }
    return result;
}
