/*
 * Runs one HTTP page fetch per worker on its own std::thread and posts the filled PageResult to
 * the receiver's thread through postToUi. Each Start makes fresh cancel and finished flags and
 * shares them with its thread, so a later request never sees an earlier one's flags.
 */
#include "fcs/link/PageWorker.h"

#include "platform/ThreadPriority.h"
#include "platform/UiQueue.h"

PageWorker::~PageWorker()
{
    // Cancel comes first, so a running Get can end early instead of making the destructor wait for
    // the whole request.
    Cancel();
    Join();
}

bool PageWorker::Start(std::shared_ptr<HttpClient> client, HttpRequest request, PageResult record,
                       QObject* receiver, Done done)
{
    // A thread that is still running is refused. A finished but unjoined one is joined, because
    // assigning to a joinable std::thread would call terminate.
    if (running())
        return false;
    Join();
    m_cancel = std::make_shared<std::atomic<bool>>(false);
    m_finished = std::make_shared<std::atomic<bool>>(false);
    m_thread = std::thread([client = std::move(client), request = std::move(request),
                            record = std::move(record), receiver, done = std::move(done),
                            cancel = m_cancel, finished = m_finished]() mutable {
        // Started by the field's real-time thread: a page takes its time at normal priority.
        ThreadPriority::RunAtNormalPriority();
        ThreadPriority::NameThread(QStringLiteral("module page"));
        const HttpResult result = client->Get(request, *cancel);
        // A cancelled request posts nothing. The finished flag is set either way, so running()
        // turns false.
        if (!cancel->load()) {
            record.error = result.error;
            record.text = result.text;
            record.bytes = result.bytes;
            postToUi(receiver, [done = std::move(done), record = std::move(record)] { done(record); });
        }
        finished->store(true);
    });
    return true;
}

void PageWorker::Cancel()
{
    m_cancel->store(true);
}

void PageWorker::Join()
{
    if (m_thread.joinable())
        m_thread.join();
}
