#include "ip/ip_controller.h"

#include "frame/globals.h"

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
    platform::release_thread(worker_.exchange(nullptr));
    control_.clear();
    board_.store(0);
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
    platform::release_thread(worker_.exchange(nullptr));
}

bool IPController::start_worker(platform::ThreadEntry entry)
{
    if (is_thread_running()) {
        return true;
    }
    control_.board.store(board_.load());
    control_.run_flag.store(1);
    control_.finished_flag.store(0);
    control_.stop_request.store(0);
    platform::ThreadHandle worker = platform::start_thread(entry, &control_);
    platform::release_thread(worker_.exchange(worker));
    return worker != nullptr;
}

bool IsIPThreadRunning()
{
    return controller().is_thread_running();
}

void StopIPThread()
{
    controller().stop_thread();
}

}  // namespace zephrel::ip
