// A module's page is fetched on a thread the field's thread starts. In the
// program the field's thread runs under SCHED_FIFO, and a new thread inherits
// its policy: a page that takes its time (a slow module, a time-out) would
// then hold a processor above everything of normal priority. The page's
// thread goes back to the normal policy first.

#include "fcs/link/PageWorker.h"

#include <QObject>
#include <gtest/gtest.h>

#include <atomic>
#include <pthread.h>
#include <sched.h>
#include <thread>

namespace {

// Answers at once with nothing, noting the policy it was asked under.
class PolicyNotingClient : public HttpClient {
public:
    HttpResult Get(const HttpRequest&, const std::atomic<bool>&) override
    {
        int policy = -1;
        sched_param param{};
        pthread_getschedparam(pthread_self(), &policy, &param);
        seenPolicy = policy;
        return {HttpError::kCannotConnect, 0, {}, {}};
    }
    std::atomic<int> seenPolicy{-1};
};

TEST(PageWorkerPriority, APageStartedFromARealtimeThreadRunsAtNormalPriority)
{
    auto client = std::make_shared<PolicyNotingClient>();
    bool realtime = false;
    std::thread field([&] {
        sched_param param{};
        param.sched_priority = 10;
        realtime = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
        if (!realtime)
            return;
        QObject receiver;
        PageWorker worker;
        ASSERT_TRUE(worker.Start(client, HttpRequest{}, PageResult{}, &receiver, [](const PageResult&) {}));
        worker.Join();
    });
    field.join();
    if (!realtime)
        GTEST_SKIP() << "no right to SCHED_FIFO here (CAP_SYS_NICE)";
    EXPECT_EQ(client->seenPolicy.load(), SCHED_OTHER);
}

}
