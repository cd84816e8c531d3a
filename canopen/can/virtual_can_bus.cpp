#include "canopen/can/virtual_can_bus.h"

#include "canopen/can/frame_timing.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace zephrel::canopen::can {
namespace {

constexpr std::uint32_t kDefaultBitRate = 1000000;

struct EndpointState {
    std::uint64_t id = 0;
    bool attached = true;
    // Shared so that the bus thread can go on calling the receiver it picked while
    // set_receiver replaces it.
    std::shared_ptr<const CanTransport::Receiver> receiver;
};

struct PendingFrame {
    CanFrame frame;
    std::uint64_t sender = 0;
};

// Everything the endpoints share with the bus; they keep it alive after the bus is gone.
struct BusCore {
    std::uint32_t bit_rate = kDefaultBitRate;
    VirtualCanBus::Clock clock;
    std::uint64_t created_us = 0;

    mutable std::mutex mutex;
    std::condition_variable frame_sent;
    mutable std::condition_variable delivered;
    std::deque<PendingFrame> pending;
    std::vector<std::shared_ptr<EndpointState>> endpoints;
    std::uint64_t next_endpoint_id = 1;
    bool closed = false;
    std::thread::id bus_thread;
    const EndpointState* calling = nullptr;  // whose receiver the bus thread is in
    std::uint64_t sent_count = 0;
    std::uint64_t delivered_count = 0;
    std::uint64_t bus_free_at_ns = 0;
    std::uint64_t busy_ns = 0;

    // On Ok, `time_us` gets the frame's time stamp: the end of its time on the bus.
    TransportResult send(std::uint64_t sender, const CanFrame& frame, std::uint64_t& time_us)
    {
        if (!is_valid_frame(frame)) {
            return TransportResult::InvalidFrame;
        }
        const std::uint64_t now_ns = clock() * 1000;
        const std::lock_guard<std::mutex> lock(mutex);
        if (closed) {
            return TransportResult::Closed;
        }
        if (pending.size() >= VirtualCanBus::kMaxPendingFrames) {
            return TransportResult::SendFailed;
        }
        const std::uint64_t frame_ns = data_frame_time_ns(frame.length, bit_rate);
        bus_free_at_ns = std::max(bus_free_at_ns, now_ns) + frame_ns;
        busy_ns += frame_ns;
        PendingFrame entry{frame, sender};
        entry.frame.time_us = bus_free_at_ns / 1000;
        time_us = entry.frame.time_us;
        pending.push_back(entry);
        ++sent_count;
        frame_sent.notify_one();
        return TransportResult::Ok;
    }

    void run()
    {
        std::vector<std::shared_ptr<EndpointState>> targets;
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            frame_sent.wait(lock, [this] { return !pending.empty() || closed; });
            if (pending.empty()) {
                return;
            }
            const PendingFrame entry = pending.front();
            pending.pop_front();
            targets.clear();
            for (const auto& endpoint : endpoints) {
                if (endpoint->id != entry.sender) {
                    targets.push_back(endpoint);
                }
            }
            for (const auto& target : targets) {
                // Detached or given a new receiver while an earlier target ran.
                const std::shared_ptr<const CanTransport::Receiver> receiver = target->receiver;
                if (!target->attached || !receiver || !*receiver) {
                    continue;
                }
                calling = target.get();
                lock.unlock();
                try {
                    (*receiver)(entry.frame);
                } catch (...) {
                    // A receiver's failure loses it this frame; the others still get theirs.
                }
                lock.lock();
                calling = nullptr;
                delivered.notify_all();
            }
            ++delivered_count;
            delivered.notify_all();
        }
    }

    void detach(EndpointState* endpoint)
    {
        std::unique_lock<std::mutex> lock(mutex);
        endpoint->attached = false;
        endpoints.erase(std::remove_if(endpoints.begin(), endpoints.end(),
                                       [endpoint](const auto& e) { return e.get() == endpoint; }),
                        endpoints.end());
        if (std::this_thread::get_id() != bus_thread) {
            delivered.wait(lock, [this, endpoint] { return calling != endpoint; });
        }
    }
};

class VirtualEndpoint final : public CanTransport {
public:
    VirtualEndpoint(std::shared_ptr<BusCore> core, std::shared_ptr<EndpointState> state)
        : core_(std::move(core)), state_(std::move(state))
    {
    }
    ~VirtualEndpoint() override { core_->detach(state_.get()); }

    TransportResult send(const CanFrame& frame) override
    {
        std::uint64_t time_us = 0;
        return core_->send(state_->id, frame, time_us);
    }
    TransportResult send_stamped(const CanFrame& frame, std::uint64_t& time_us) override
    {
        return core_->send(state_->id, frame, time_us);
    }

    void set_receiver(Receiver receiver) override
    {
        auto shared = std::make_shared<const Receiver>(std::move(receiver));
        const std::lock_guard<std::mutex> lock(core_->mutex);
        state_->receiver = std::move(shared);
    }

    std::uint64_t now_us() const override { return core_->clock(); }

private:
    std::shared_ptr<BusCore> core_;
    std::shared_ptr<EndpointState> state_;
};

std::uint64_t steady_now_us()
{
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

}  // namespace

class VirtualCanBus::Impl {
public:
    std::shared_ptr<BusCore> core = std::make_shared<BusCore>();
    std::thread thread;
};

VirtualCanBus::VirtualCanBus(std::uint32_t bit_rate) : VirtualCanBus(bit_rate, Clock{})
{
}

VirtualCanBus::VirtualCanBus(std::uint32_t bit_rate, Clock clock) : impl_(std::make_unique<Impl>())
{
    BusCore& core = *impl_->core;
    core.bit_rate = bit_rate == 0 ? kDefaultBitRate : bit_rate;
    if (clock) {
        core.clock = std::move(clock);
    } else {
        const std::uint64_t origin = steady_now_us();
        core.clock = [origin] { return steady_now_us() - origin; };
    }
    core.created_us = core.clock();
    // The thread's id is recorded before any endpoint can ask for it.
    const std::lock_guard<std::mutex> lock(core.mutex);
    impl_->thread = std::thread([core = impl_->core] { core->run(); });
    core.bus_thread = impl_->thread.get_id();
}

VirtualCanBus::~VirtualCanBus()
{
    {
        const std::lock_guard<std::mutex> lock(impl_->core->mutex);
        impl_->core->closed = true;
        impl_->core->frame_sent.notify_one();
    }
    impl_->thread.join();
}

std::unique_ptr<CanTransport> VirtualCanBus::attach()
{
    auto state = std::make_shared<EndpointState>();
    {
        const std::lock_guard<std::mutex> lock(impl_->core->mutex);
        state->id = impl_->core->next_endpoint_id++;
        impl_->core->endpoints.push_back(state);
    }
    return std::make_unique<VirtualEndpoint>(impl_->core, std::move(state));
}

BusStatistics VirtualCanBus::statistics() const
{
    const BusCore& core = *impl_->core;
    const std::uint64_t now = core.clock();
    const std::lock_guard<std::mutex> lock(core.mutex);
    BusStatistics statistics;
    statistics.frames = core.sent_count;
    statistics.busy_time_us = core.busy_ns / 1000;
    statistics.elapsed_us = now - core.created_us;
    return statistics;
}

std::uint32_t VirtualCanBus::frame_time_us(std::uint8_t length) const
{
    return static_cast<std::uint32_t>((data_frame_time_ns(length, impl_->core->bit_rate) + 999) / 1000);
}

std::uint32_t VirtualCanBus::bit_rate() const
{
    return impl_->core->bit_rate;
}

void VirtualCanBus::wait_until_idle() const
{
    BusCore& core = *impl_->core;
    std::unique_lock<std::mutex> lock(core.mutex);
    if (std::this_thread::get_id() == core.bus_thread) {
        return;
    }
    core.delivered.wait(lock, [&core] { return core.delivered_count == core.sent_count; });
}

}  // namespace zephrel::canopen::can
