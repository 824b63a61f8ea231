/*
 * Callers on any thread queue jobs under one mutex, and one worker thread, started by the
 * constructor, takes them off in order and does the file work with the mutex released, so callers
 * never wait on the disk. Writes are refused once the bytes still waiting would pass m_queueLimit.
 * The counts of jobs queued and jobs done let drain() wait for a point in the queue. The
 * destructor sets m_quit, but run() returns only once the queue is empty.
 */
#include "platform/FileWriterThread.h"

#include <cerrno>
#include <unistd.h>

FileWriterThread::FileWriterThread(qsizetype queueBytes)
    : m_queueLimit(queueBytes), m_thread([this] { run(); })
{
}

FileWriterThread::~FileWriterThread()
{
    {
        const std::lock_guard lock(m_mutex);
        // Set under the mutex so run()'s wait predicate cannot check it just before it changes and
        // then sleep through the notify.
        m_quit = true;
    }
    m_wake.notify_one();
    // Blocks until run() has taken every job already queued, so writes pushed before destruction
    // still reach the file.
    m_thread.join();
}

void FileWriterThread::push(Job job)
{
    {
        const std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
        ++m_jobsQueued;
    }
    m_wake.notify_one();
}

void FileWriterThread::attach(int fd)
{
    push({Job::Kind::Attach, fd, {}, {}});
}

bool FileWriterThread::write(QByteArray bytes)
{
    {
        const std::lock_guard lock(m_mutex);
        // The limit counts waiting bytes, not jobs. With the 4 MiB default and 3.9 MiB waiting, a
        // 200 KiB write is dropped whole, never split. A single write larger than the limit is
        // always dropped.
        if (m_queuedBytes + bytes.size() > m_queueLimit) {
            ++m_dropped;
            return false;
        }
        m_queuedBytes += bytes.size();
        m_jobs.push_back({Job::Kind::Write, -1, std::move(bytes), {}});
        ++m_jobsQueued;
    }
    m_wake.notify_one();
    return true;
}

void FileWriterThread::close()
{
    push({Job::Kind::Close, -1, {}, {}});
}

void FileWriterThread::afterWritten(std::function<void()> done)
{
    push({Job::Kind::Done, -1, {}, std::move(done)});
}

void FileWriterThread::drain()
{
    std::unique_lock lock(m_mutex);
    // Jobs finish in queue order, so once m_jobsDone reaches this count, every job queued before
    // the call is done.
    const quint64 queued = m_jobsQueued;
    m_idle.wait(lock, [this, queued] { return m_jobsDone >= queued; });
}

quint64 FileWriterThread::droppedWrites() const
{
    const std::lock_guard lock(m_mutex);
    return m_dropped;
}

void FileWriterThread::closeFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

void FileWriterThread::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_quit || !m_jobs.empty(); });
        if (m_jobs.empty()) {
            // Quitting with nothing left to write.
            closeFile();
            return;
        }
        Job job = std::move(m_jobs.front());
        m_jobs.pop_front();
        // m_fd is touched only on this thread, so the disk work needs no lock, and push() or
        // write() on other threads never waits for a stalled write.
        lock.unlock();
        switch (job.kind) {
        case Job::Kind::Attach:
            closeFile();
            m_fd = job.fd;
            break;
        case Job::Kind::Close:
            closeFile();
            break;
        case Job::Kind::Done:
            if (job.done)
                job.done();
            break;
        case Job::Kind::Write: {
            const char* data = job.bytes.constData();
            qsizetype left = job.bytes.size();
            // write() may take only part of the buffer, so the loop continues from where it
            // stopped. With no file attached, the bytes are discarded.
            while (left > 0 && m_fd >= 0) {
                const ssize_t n = ::write(m_fd, data, static_cast<size_t>(left));
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    break; // the disk refused: the line is lost, the log goes on
                data += n;
                left -= n;
            }
            break;
        }
        }
        lock.lock();
        // Subtracted only now, so bytes being written still count against the limit.
        if (job.kind == Job::Kind::Write)
            m_queuedBytes -= job.bytes.size();
        ++m_jobsDone;
        // notify_all, because several drain() calls with different marks may be waiting.
        m_idle.notify_all();
    }
}
