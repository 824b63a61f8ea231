/*
 * Stands in for HttpClient so tests control every reply: Get records the request, wakes
 * waitForRequests, and then, while hold() is in force, waits until release() or cancellation. A
 * reply is taken from the first registered prefix, in insertion order, whose path matches and
 * whose queue is not empty; otherwise the result is a connection error. One mutex guards the
 * requests, the answers and the hold flag, so the test thread and the client's caller may be on
 * different threads.
 */
#pragma once

#include "platform/HttpClient.h"

#include <QStringList>
#include <QThread>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

// A scripted HttpClient: answers are queued per path (the URL from its path
// on), requests recorded. With hold() set, every request waits until release()
// or its cancel mark.
class FakeHttpClient : public HttpClient {
public:
    HttpResult Get(const HttpRequest& request, const std::atomic<bool>& cancel) override
    {
        std::unique_lock lock(m_mutex);
        m_requests.push_back(request);
        m_changed.notify_all();
        // The wait is bounded to 5 ms because a cancel flag set from outside does not notify
        // m_changed; each wake-up checks it again.
        while (m_hold && !cancel.load())
            m_changed.wait_for(lock, std::chrono::milliseconds(5));
        if (cancel.load())
            return {HttpError::kCancelled, 0, {}, {}};
        for (auto& [prefix, answers] : m_answers) {
            if (pathOf(request.url).startsWith(prefix) && !answers.empty()) {
                HttpResult result = answers.front();
                // The last answer is never popped, so it keeps repeating; with answers A and B,
                // three calls give A, B, B.
                if (answers.size() > 1)
                    answers.pop_front();
                return result;
            }
        }
        return {HttpError::kCannotConnect, 0, {}, {}};
    }

    // Answers for URLs whose path starts with prefix; the last one repeats.
    void answer(const QString& prefix, HttpResult result)
    {
        std::lock_guard lock(m_mutex);
        // A prefix that is already registered gets the result added to its queue; an earlier,
        // shorter prefix still shadows a longer one added later.
        for (auto& [p, answers] : m_answers)
            if (p == prefix) {
                answers.push_back(std::move(result));
                return;
            }
        m_answers.push_back({prefix, {std::move(result)}});
    }
    void answerText(const QString& prefix, const QString& text) { answer(prefix, {HttpError::kNone, 200, text, {}}); }
    void answerError(const QString& prefix, int error) { answer(prefix, {error, 0, {}, {}}); }
    void clearAnswers()
    {
        std::lock_guard lock(m_mutex);
        m_answers.clear();
    }

    void hold()
    {
        std::lock_guard lock(m_mutex);
        m_hold = true;
    }
    void release()
    {
        std::lock_guard lock(m_mutex);
        m_hold = false;
        m_changed.notify_all();
    }

    std::vector<HttpRequest> requests() const
    {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }
    QStringList paths() const
    {
        QStringList out;
        // requests() takes the lock and returns a copy, so this loop runs unlocked over a
        // snapshot.
        for (const HttpRequest& r : requests())
            out << pathOf(r.url);
        return out;
    }
    // Waits (bounded) until n requests have arrived.
    bool waitForRequests(size_t n, int limitMs = 2000) const
    {
        std::unique_lock lock(m_mutex);
        // The predicate is checked again on every notify from Get, so the wait returns as soon as
        // the count is reached, or false after limitMs.
        return m_changed.wait_for(lock, std::chrono::milliseconds(limitMs),
                                  [&] { return m_requests.size() >= n; });
    }

    static QString pathOf(const QString& url)
    {
        const qsizetype scheme = url.indexOf(QLatin1String("://"));
        const qsizetype slash = url.indexOf(QLatin1Char('/'), scheme < 0 ? 0 : scheme + 3);
        return slash < 0 ? QString() : url.mid(slash);
    }

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<HttpRequest> m_requests;
    std::vector<std::pair<QString, std::deque<HttpResult>>> m_answers;
    bool m_hold = false;
};
