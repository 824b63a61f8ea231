#pragma once

#include <QObject>
#include <QtGlobal>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// Runs the match log's file work on a thread of its own, so that a disk that
// stalls holds this thread and never the one that hands the rows in (the
// field's tick). Each piece of work has a follow-up, run afterwards on the
// thread that made the writer: from its event loop, or from drain(). The
// writer takes at most `limit` pieces whose follow-up has not run yet; it
// refuses more and counts them, and never waits.
class MatchLogWriter {
public:
    explicit MatchLogWriter(int limit = 8);
    // Runs the work still waiting (match results are not dropped), then joins
    // the thread; follow-ups not yet run are not run.
    ~MatchLogWriter();
    MatchLogWriter(const MatchLogWriter&) = delete;
    MatchLogWriter& operator=(const MatchLogWriter&) = delete;

    // False, at once, when the writer has no room for it.
    bool submit(std::function<void()> work, std::function<void()> followUp);
    // Waits up to limitMs for the work taken, running the follow-ups as they
    // come due (they may hand in more). True when nothing is left.
    bool drain(int limitMs);
    quint64 refused() const;

private:
    struct Piece {
        std::function<void()> work;
        std::function<void()> followUp;
    };

    void run();
    // On the owner's thread: the follow-ups of the work done so far.
    void handBack();

    const int m_limit;
    QObject m_receiver; // lives on the owner's thread; the follow-ups are posted to it
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<Piece> m_waiting;
    std::deque<std::function<void()>> m_due;
    int m_taken = 0; // submitted, follow-up not run yet
    bool m_running = false;
    bool m_quit = false;
    quint64 m_refused = 0;
    std::thread m_thread;
};
