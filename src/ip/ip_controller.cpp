#include "ip/ip_controller.h"

#include "frame/globals.h"
#include "ip/ip_worker.h"
#include "zephrel.h"

#include <algorithm>

namespace zephrel::ip {

namespace {

std::uint32_t elapsed_since(std::uint32_t start)
{
    // Unsigned 32-bit difference: correct across a wrap of the tick counter.
    return static_cast<std::uint32_t>(platform::tick_ms() - start);
}

}  // namespace

void IPControlRecord::clear()
{
    board.store(0);
    queue.store(nullptr);
    stop_request.store(0);
    stop_time.store(0);
    run_flag.store(0);
    finished_flag.store(0);
}

IPController& controller()
{
    static IPController the_controller;
    return the_controller;
}

void IPController::reset()
{
    forget_worker();
    control_.clear();
    board_.store(0);
    queue_.clear();
    platform::LockGuard guard(admission_);
    stream_axes_ = StreamAxes{};
}

bool IPController::is_thread_running() const
{
    if (worker_.load() == nullptr) {
        return false;
    }
    if (control_.run_flag.load() == 1) {
        return true;
    }
    return control_.finished_flag.load() != 1;  // told to end but not yet gone
}

void IPController::stop_thread()
{
    if (worker_.load() == nullptr) {
        return;
    }
    control_.run_flag.store(0);
    const std::uint32_t asked = platform::tick_ms();
    while (control_.finished_flag.load() == 0) {
        platform::sleep_ms(kStopPollMs);
        control_.run_flag.store(0);
        if (elapsed_since(asked) >= kWorkerAcknowledgeLimitMs) {
            break;
        }
    }
    const std::uint32_t waiting_for_sync_group = platform::tick_ms();
    auto& sync_group_running = frame::globals().sync_group_running;
    while (sync_group_running.load() == 0) {
        platform::sleep_ms(kStopPollMs);
        if (elapsed_since(waiting_for_sync_group) >= kSyncGroupRestartLimitMs) {
            break;
        }
    }
    forget_worker();
}

void IPController::forget_worker()
{
    platform::release_thread(worker_.exchange(nullptr));
}

bool IPController::start_worker(platform::ThreadEntry entry)
{
    // Two moves at once must not both find no worker and start one each.
    platform::LockGuard guard(starting_);
    if (is_thread_running()) {
        return true;
    }
    control_.board.store(board_.load());
    control_.queue.store(&queue_);
    control_.run_flag.store(1);
    control_.finished_flag.store(0);
    control_.stop_request.store(0);
    platform::ThreadHandle worker = platform::start_thread(entry, &control_);
    platform::release_thread(worker_.exchange(worker));
    return worker != nullptr;
}

std::uint16_t IPController::queue_command(std::unique_ptr<IPCommand>& command)
{
    platform::LockGuard guard(admission_);
    const bool stream_open = queue_.count() > 0 || is_thread_running();
    const auto n = command->axis_count;
    const bool same_axes =
        command->board == stream_axes_.board && n == stream_axes_.axis_count &&
        std::equal(command->nodes.begin(), command->nodes.begin() + n, stream_axes_.nodes.begin());
    if (stream_open && !same_axes) {
        return ZEPHREL_ERR_BAD_ARGUMENT;
    }
    const StreamAxes axes{command->board, n, command->nodes};
    set_board(command->board);
    // The full-queue test of the exports is made without the lock; two callers at once can
    // still meet a full queue here.
    if (queue_.Push(command->kind(), command) != kPushed) {
        return ZEPHREL_ERR_QUEUE_FULL;
    }
    stream_axes_ = axes;
    return ZEPHREL_OK;
}

bool IsIPThreadRunning()
{
    return controller().is_thread_running();
}

void StopIPThread()
{
    controller().stop_thread();
}

void StartIPThread()
{
    controller().start_worker(ip_worker_thread);
}

void stop_interpolation()
{
    if (IsIPThreadRunning()) {
        StopIPThread();
    }
}

}  // namespace zephrel::ip
