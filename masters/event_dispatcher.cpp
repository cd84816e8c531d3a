#include "masters/event_dispatcher.h"

namespace zephrel::masters {

EventDispatcher::EventDispatcher(Deliver deliver) : deliver_(std::move(deliver))
{
    thread_ = std::thread([this] { run(); });
}

EventDispatcher::~EventDispatcher()
{
    stop();
}

void EventDispatcher::stop()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        queue_.clear();
    }
    changed_.notify_all();
    if (thread_.joinable()) {
        thread_.join();
    }
}

void EventDispatcher::post(std::uint8_t board, const canopen::master::MasterEvent& event)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_) {
            return;  // the networks still winding down may report events nobody will take
        }
        queue_.emplace_back(board, event);
    }
    changed_.notify_all();
}

void EventDispatcher::discard()
{
    std::unique_lock<std::mutex> lock(mutex_);
    queue_.clear();
    changed_.wait(lock, [this] { return !busy_; });
}

void EventDispatcher::run()
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (stopping_) {
            return;
        }
        const auto [board, event] = queue_.front();
        queue_.pop_front();
        busy_ = true;
        lock.unlock();
        deliver_(board, event);
        lock.lock();
        busy_ = false;
        changed_.notify_all();
    }
}

}  // namespace zephrel::masters
