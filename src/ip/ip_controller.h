// The IP controller: the one object that owns the interpolation worker, its control record and
// the command queue. Everything that must not talk to the drives while the worker streams asks
// it whether the worker runs and stops it first.
#pragma once

#include "ip/command_queue.h"
#include "ip/ip_command.h"
#include "platform/platform.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace zephrel::ip {

// Polling and patience of StopIPThread.
constexpr std::uint32_t kStopPollMs = 50;
constexpr std::uint32_t kWorkerAcknowledgeLimitMs = 6000;
constexpr std::uint32_t kSyncGroupRestartLimitMs = 1500;

// Shared between the callers and the worker; every field is read and written whole, without a
// lock, and polled once per worker pass.
struct IPControlRecord {
    std::atomic<std::uint8_t> board{0};
    std::atomic<CommandQueue*> queue{nullptr};
    std::atomic<std::uint8_t> stop_request{0};
    std::atomic<std::int32_t> stop_time{0};
    std::atomic<std::uint8_t> run_flag{0};
    std::atomic<std::uint8_t> finished_flag{0};

    void clear();
};

class IPController {
public:
    IPController() = default;
    IPController(const IPController&) = delete;
    IPController& operator=(const IPController&) = delete;

    // Back to the state at load: no worker, zero-filled control record.
    void reset();

    bool is_thread_running() const;

    // Asks the worker to end and waits for it within the limits above; the handle is forgotten
    // afterwards whether the worker acknowledged or not. Never called on the worker's thread.
    void stop_thread();

    // Gives up the handle of a worker that has ended or was stopped.
    void forget_worker();

    // Fills the control record for a new worker and starts entry with it as the parameter,
    // unless a worker runs. Returns false when no thread could be started.
    bool start_worker(platform::ThreadEntry entry);

    IPControlRecord& control() { return control_; }
    CommandQueue& queue() { return queue_; }

    // Board number of the command queued last.
    void set_board(std::uint8_t board) { board_.store(board, std::memory_order_relaxed); }

    // Queues a command that an export built and makes its board the controller's. A stream
    // carries one board and node list from its first command to its end: while commands are
    // queued or a worker runs, a command for another board or node list is refused with
    // ZEPHREL_ERR_BAD_ARGUMENT, since the worker would move the stream's axes with it.
    // Results: ZEPHREL_OK; ZEPHREL_ERR_QUEUE_FULL; ZEPHREL_ERR_BAD_ARGUMENT.
    std::uint16_t queue_command(std::unique_ptr<IPCommand>& command);

private:
    struct StreamAxes {
        std::uint8_t board = 0;
        std::uint8_t axis_count = 0;
        NodeList nodes{};
    };

    std::atomic<platform::ThreadHandle> worker_{nullptr};
    IPControlRecord control_;
    std::atomic<std::uint8_t> board_{0};
    CommandQueue queue_;
    // Taken by queue_command, so that two callers cannot open streams of their own at once.
    platform::Mutex admission_;
    // Taken by start_worker around its test and start.
    platform::Mutex starting_;
    StreamAxes stream_axes_;
};

// The controller, created with the library.
IPController& controller();

// The guard every motion, reset and configuration function runs first.
bool IsIPThreadRunning();
void StopIPThread();

// Starts a worker on the queue unless one runs.
void StartIPThread();

// Stops the worker when one runs: streams of the worker must not interleave with other traffic
// to the drives.
void stop_interpolation();

}  // namespace zephrel::ip
