#pragma once

#include "platform/HttpClient.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

class QObject;

// Request codes of the module pages; they travel with the request and back.
namespace PageCode {
constexpr int kLogo = 224;
constexpr int kExclusiveForce = 230;
constexpr int kExclusive = 231;
constexpr int kResult = 241;
constexpr int kResultForce = 242;
constexpr int kDeviceInfo = 408;
constexpr int kPartialInfo = 409;
}

// What came back of one page request.
struct PageResult {
    int code = 0;
    int error = HttpError::kNone;
    int position = -1;
    quint32 epoch = 0; // the entry's request epoch when it was started
    QString url;
    HttpRequest::Transfer transfer = HttpRequest::Text;
    QString text;
    QByteArray bytes;
};

// Runs one page request on a thread of its own and hands the result to the
// receiver's thread as a queued call. The thread touches nothing but its own
// copy of the request; a cancelled request ends without a call, and a call
// whose receiver is gone is dropped by Qt.
class PageWorker {
public:
    using Done = std::function<void(const PageResult&)>;

    PageWorker() = default;
    ~PageWorker();
    PageWorker(const PageWorker&) = delete;
    PageWorker& operator=(const PageWorker&) = delete;

    // Joins a finished earlier thread first; false when one still runs.
    bool Start(std::shared_ptr<HttpClient> client, HttpRequest request, PageResult record,
               QObject* receiver, Done done);
    // Asks the running request to end; it then ends without a call.
    void Cancel();
    // Waits for the thread (after its result was handed over it ends at once).
    void Join();

    bool running() const { return m_thread.joinable() && !m_finished->load(); }
    bool started() const { return m_thread.joinable(); }
    // Names the running request in the debug log.
    const void* id() const { return m_cancel.get(); }

private:
    std::thread m_thread;
    std::shared_ptr<std::atomic<bool>> m_cancel = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<bool>> m_finished = std::make_shared<std::atomic<bool>>(true);
};
