// The timer thread's scheduling: SCHED_FIFO at the priority asked for where the process may have
// it, normal scheduling without a priority.
#include "canopen/can/realtime.h"
#include "canopen/master/timer_thread.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <thread>

namespace zephrel::canopen::master::testing {
namespace {

// Notes the scheduling of the thread that polls it, once.
class SchedulingProbe : public TimedTask {
public:
    std::optional<TimePoint> poll(TimePoint) override
    {
        sched_param parameter{};
        int policy = -1;
        pthread_getschedparam(pthread_self(), &policy, &parameter);
        priority_.store(parameter.sched_priority);
        policy_.store(policy);
        return std::nullopt;
    }

    // The policy and priority it was polled under; waits until it was.
    std::pair<int, int> seen() const
    {
        while (policy_.load() == -1) {
            std::this_thread::yield();
        }
        return {policy_.load(), priority_.load()};
    }

private:
    std::atomic<int> policy_{-1};
    std::atomic<int> priority_{-1};
};

bool process_may_have_fifo()
{
    bool allowed = false;
    std::thread probe([&allowed] { allowed = can::request_fifo_scheduling(1); });
    probe.join();
    return allowed;
}

TEST(TimerThread, RunsUnderFifoAtItsPriorityOrNormallyWithout)
{
    if (!process_may_have_fifo()) {
        GTEST_SKIP() << "this process may not use SCHED_FIFO; the thread runs normally";
    }
    for (const auto& [asked, policy, priority] :
         {std::tuple{0u, SCHED_OTHER, 0}, std::tuple{30u, SCHED_FIFO, 30},
          std::tuple{500u, SCHED_FIFO, sched_get_priority_max(SCHED_FIFO)}}) {
        SCOPED_TRACE(asked);
        SchedulingProbe probe;
        TimerThread thread({&probe}, asked);
        EXPECT_EQ(probe.seen(), (std::pair<int, int>{policy, priority}));
    }
}

}  // namespace
}  // namespace zephrel::canopen::master::testing
