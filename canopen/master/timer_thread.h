// The thread that runs the engine's timed tasks at their deadlines. Tasks tell it their next
// deadline by what their poll returns; whoever changes a task's schedule wakes the thread. With
// a real-time priority it asks for SCHED_FIFO (see canopen/can/realtime.h).
#pragma once

#include "canopen/master/timed_task.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace zephrel::canopen::master {

class TimerThread {
public:
    // `realtime_priority` 0: normal scheduling.
    TimerThread(std::vector<TimedTask*> tasks, std::uint32_t realtime_priority);
    ~TimerThread();
    TimerThread(const TimerThread&) = delete;
    TimerThread& operator=(const TimerThread&) = delete;

    void wake();

private:
    void run();

    std::vector<TimedTask*> tasks_;
    std::uint32_t realtime_priority_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool woken_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace zephrel::canopen::master
