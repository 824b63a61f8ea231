#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// Writes to one open file at a time on a thread of its own, so that a slow or
// stalled disk holds up nobody who writes: write() only queues, and when more
// than the queue's byte limit waits, the bytes are dropped and counted.
class FileWriterThread {
public:
    static constexpr qsizetype kDefaultQueueBytes = 4 * 1024 * 1024;

    explicit FileWriterThread(qsizetype queueBytes = kDefaultQueueBytes);
    // Writes what is queued, closes the file and joins the thread.
    ~FileWriterThread();
    FileWriterThread(const FileWriterThread&) = delete;
    FileWriterThread& operator=(const FileWriterThread&) = delete;

    // The file written from now on (its descriptor, which the writer closes);
    // the one before is closed after what was queued for it.
    void attach(int fd);
    // False when the bytes were dropped.
    bool write(QByteArray bytes);
    // Closes the file after what was queued for it.
    void close();
    // Runs `done` on the writer's thread once everything queued before it is
    // written (and a file left before it closed): whoever hands a finished
    // file on does it from there, without waiting for the disk.
    void afterWritten(std::function<void()> done);
    // Waits until everything queued so far is written (tests); what other
    // threads queue meanwhile is not waited for.
    void drain();
    quint64 droppedWrites() const;

private:
    struct Job {
        enum class Kind { Attach, Write, Close, Done } kind;
        int fd = -1;
        QByteArray bytes;
        std::function<void()> done;
    };

    void run();
    void closeFile();
    void push(Job job);

    const qsizetype m_queueLimit;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<Job> m_jobs;
    qsizetype m_queuedBytes = 0;
    // Jobs ever queued and ever done, the marks drain() waits between.
    quint64 m_jobsQueued = 0;
    quint64 m_jobsDone = 0;
    quint64 m_dropped = 0;
    bool m_quit = false;
    // Writer thread only.
    int m_fd = -1;
    std::thread m_thread;
};
