// Frames per second through the virtual bus: one sender and a growing number of listeners, and
// request-answer round trips as an SDO client and server make them.
#include "canopen/can/virtual_can_bus.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace zephrel::canopen::can;

constexpr int kBatch = 1000;

CanFrame pdo_frame()
{
    CanFrame frame;
    frame.id = 0x305;
    frame.length = 8;
    frame.data = {1, 2, 3, 4, 5, 6, 7, 8};
    return frame;
}

// Batches of frames from one endpoint to range(0) listeners, each batch delivered in full.
void BM_FramesThroughVirtualBus(benchmark::State& state)
{
    VirtualCanBus bus;
    auto sender = bus.attach();
    std::vector<std::unique_ptr<CanTransport>> listeners;
    std::atomic<std::uint64_t> deliveries{0};
    for (int i = 0; i < state.range(0); ++i) {
        listeners.push_back(bus.attach());
        listeners.back()->set_receiver([&deliveries](const CanFrame&) {
            deliveries.fetch_add(1, std::memory_order_relaxed);
        });
    }
    const CanFrame frame = pdo_frame();
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) {
            while (sender->send(frame) == TransportResult::SendFailed) {
                std::this_thread::yield();
            }
        }
        bus.wait_until_idle();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
    state.counters["deliveries_per_second"] =
        benchmark::Counter(static_cast<double>(deliveries.load()), benchmark::Counter::kIsRate);
    // Above 1 the virtual bus carries more than a real 1 Mbit/s bus could.
    state.counters["load_of_a_1Mbit_bus"] = bus.statistics().load();
}
BENCHMARK(BM_FramesThroughVirtualBus)->Arg(1)->Arg(4)->Arg(16)->UseRealTime();

// A request and the answer its receiver sends back, the sender waiting for each answer.
void BM_RoundTripsOnVirtualBus(benchmark::State& state)
{
    VirtualCanBus bus;
    auto client = bus.attach();
    auto server = bus.attach();
    CanTransport& server_side = *server;
    server->set_receiver([&server_side](const CanFrame& request) {
        CanFrame answer = request;
        answer.id = 0x585;
        server_side.send(answer);
    });
    std::mutex mutex;
    std::condition_variable answered;
    std::uint64_t answers = 0;
    client->set_receiver([&](const CanFrame&) {
        const std::lock_guard<std::mutex> lock(mutex);
        ++answers;
        answered.notify_one();
    });
    CanFrame request = pdo_frame();
    request.id = 0x605;
    std::uint64_t expected = 0;
    for (auto _ : state) {
        client->send(request);
        ++expected;
        std::unique_lock<std::mutex> lock(mutex);
        answered.wait(lock, [&] { return answers == expected; });
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RoundTripsOnVirtualBus)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
