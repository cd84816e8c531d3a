// Frames per second and bus load through the virtual bus at 1 Mbit/s, beside the wire's limit for
// the same frames: a CANopen mix from several nodes that keep the bus saturated, delivered to 1
// and to 127 listeners, and beside 127 nodes whose acceptance filters take none of it. The paced
// bus must come within 2 % of the limit and never pass it. The unpaced bus's figure and the round
// trips show what the bus costs apart from the wire; a frame that no filter takes must cost as
// good as nothing, however many nodes ignore it.
#include "canopen/can/frame_timing.h"
#include "canopen/can/virtual_can_bus.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace zephrel::canopen::can;

constexpr std::uint32_t kBitRate = 1000000;

struct MixEntry {
    std::uint16_t id;
    std::uint8_t length;
};

// One frame of each kind that a cyclic CANopen network carries, each from a node of its own.
constexpr MixEntry kMix[] = {
    {0x080, 0},  // SYNC
    {0x181, 8},  // transmit PDO: position, statusword, alarm
    {0x201, 6},  // interpolation set-point and controlword
    {0x281, 8},  // transmit PDO: velocity, torque, outputs
    {0x301, 6},  // set-point and controlword
    {0x581, 8},  // SDO answer
    {0x601, 8},  // SDO request
    {0x701, 1},  // heartbeat
};

// The most frames per second that the wire carries of the mix, counted as the bus counts them
// (worst-case stuff bits).
double wire_limit_per_second()
{
    std::uint64_t bits = 0;
    for (const MixEntry& entry : kMix) {
        bits += data_frame_bits(entry.length);
    }
    return static_cast<double>(kBitRate) * static_cast<double>(std::size(kMix)) / static_cast<double>(bits);
}

CanFrame frame_of(const MixEntry& entry)
{
    CanFrame frame;
    frame.id = entry.id;
    frame.length = entry.length;
    frame.data = {0x55, 0xAA, 0x0F, 0xF0, 1, 2, 3, 4};
    return frame;
}

// Each iteration the senders queue kPerSender frames each; the iteration ends when all have
// reached the range(0) listeners, which take every frame. range(1) more nodes listen only to
// identifiers outside the mix (their own SDO requests and NMT), as drives of other node-IDs do.
void mix_through_bus(benchmark::State& state, BusPacing pacing, int per_sender)
{
    VirtualCanBus bus(kBitRate, pacing);
    std::vector<std::unique_ptr<CanTransport>> senders;
    for (std::size_t i = 0; i < std::size(kMix); ++i) {
        senders.push_back(bus.attach());
    }
    std::vector<std::unique_ptr<CanTransport>> listeners;
    std::atomic<std::uint64_t> deliveries{0};
    for (int i = 0; i < state.range(0); ++i) {
        listeners.push_back(bus.attach());
        listeners.back()->set_receiver([&deliveries](const CanFrame&) {
            deliveries.fetch_add(1, std::memory_order_relaxed);
        });
    }
    std::vector<std::unique_ptr<CanTransport>> ignoring;
    for (int i = 0; i < state.range(1); ++i) {
        const auto node = static_cast<std::uint16_t>(2 + i % 126);
        ignoring.push_back(bus.attach());
        ignoring.back()->set_receiver([&deliveries](const CanFrame&) {
            deliveries.fetch_add(1, std::memory_order_relaxed);
        });
        ignoring.back()->set_filters({{0x000, 0x7FF}, {static_cast<std::uint16_t>(0x600 + node), 0x7FF}});
    }
    const BusStatistics before = bus.statistics();
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (int n = 0; n < per_sender; ++n) {
            for (std::size_t i = 0; i < std::size(kMix); ++i) {
                while (senders[i]->send(frame_of(kMix[i])) == TransportResult::SendFailed) {
                    std::this_thread::yield();
                }
            }
        }
        bus.wait_until_idle();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const BusStatistics after = bus.statistics();
    const double frames = static_cast<double>(after.frames - before.frames);
    const double limit = wire_limit_per_second();
    state.counters["frames_per_s"] = frames / seconds;
    state.counters["wire_limit_per_s"] = limit;
    state.counters["of_wire_limit"] = frames / seconds / limit;
    state.counters["bus_load"] = static_cast<double>(after.busy_time_us - before.busy_time_us) /
                                 static_cast<double>(after.elapsed_us - before.elapsed_us);
    state.counters["deliveries_per_s"] = static_cast<double>(deliveries.load()) / seconds;
}

void BM_MixOnTheWire(benchmark::State& state)
{
    // 400 frames of each kind: 3200 frames, about 0.36 s of saturated bus per iteration.
    mix_through_bus(state, BusPacing::Wire, 400);
}
BENCHMARK(BM_MixOnTheWire)->Args({1, 0})->Args({127, 0})->Args({1, 127})->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_MixUnpaced(benchmark::State& state)
{
    mix_through_bus(state, BusPacing::Unpaced, 100);
}
BENCHMARK(BM_MixUnpaced)->Args({1, 0})->Args({127, 0})->Args({1, 127})->UseRealTime()->Unit(benchmark::kMillisecond);

// A request and the answer its receiver sends back, the sender waiting for each answer: on the
// wire each takes the two frames' bit times and the bus's wake-ups.
void round_trips(benchmark::State& state, BusPacing pacing)
{
    VirtualCanBus bus(kBitRate, pacing);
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
    CanFrame request = frame_of({0x605, 8});
    std::uint64_t expected = 0;
    for (auto _ : state) {
        client->send(request);
        ++expected;
        std::unique_lock<std::mutex> lock(mutex);
        answered.wait(lock, [&] { return answers == expected; });
    }
    state.SetItemsProcessed(state.iterations());
    // Two 8-byte frames back to back.
    state.counters["wire_time_us"] = 2.0 * static_cast<double>(bus.frame_time_us(8));
}

void BM_RoundTripsOnTheWire(benchmark::State& state)
{
    round_trips(state, BusPacing::Wire);
}
BENCHMARK(BM_RoundTripsOnTheWire)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_RoundTripsUnpaced(benchmark::State& state)
{
    round_trips(state, BusPacing::Unpaced);
}
BENCHMARK(BM_RoundTripsUnpaced)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
