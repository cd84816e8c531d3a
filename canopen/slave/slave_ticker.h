// Drives the timers of slave nodes from a thread of its own: every period it passes the
// steady clock's time to each node's process(). Nodes that a ticker drives should be powered
// on with SlaveTicker::now(), the same time line. Given a real-time priority the thread runs
// under SCHED_FIFO at it where the process may have it (canopen/can/realtime.h), as the devices
// it stands for keep their time whatever the host does.
#pragma once

#include "canopen/slave/slave_node.h"
#include "canopen/slave/slave_time.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace zephrel::canopen {

class SlaveTicker {
public:
    // `realtime_priority` 0: normal scheduling.
    explicit SlaveTicker(std::chrono::microseconds period = std::chrono::milliseconds(1),
                         std::uint32_t realtime_priority = 0);
    // Stops the thread.
    ~SlaveTicker();
    SlaveTicker(const SlaveTicker&) = delete;
    SlaveTicker& operator=(const SlaveTicker&) = delete;

    static SlaveTime now();

    // A node must be removed before it is destroyed; once remove() has returned the ticker
    // no longer touches it.
    void add(SlaveNode& node);
    void remove(SlaveNode& node);

    // Starting a running ticker or stopping a stopped one does nothing.
    void start();
    void stop();

private:
    void run();

    const std::chrono::microseconds period_;
    const std::uint32_t realtime_priority_;
    std::mutex nodes_mutex_;  // held through a pass over the nodes
    std::vector<SlaveNode*> nodes_;
    std::mutex run_mutex_;
    std::condition_variable wake_;
    bool running_ = false;
    std::thread thread_;
};

}  // namespace zephrel::canopen
