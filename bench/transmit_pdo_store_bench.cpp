// What the master's store of transmit PDO data costs per received PDO, with the data of 8 and
// of 127 nodes' four default transmit PDOs in it, and what forgetting a node's data costs (it
// runs at a boot-up, a heartbeat out of operational and an NMT command, not per frame).
#include "canopen/master/transmit_pdo_store.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

using zephrel::canopen::can::CanFrame;
using zephrel::canopen::master::TransmitPdoStore;

std::vector<CanFrame> frames_of(std::uint8_t nodes)
{
    std::vector<CanFrame> frames;
    for (std::uint8_t node = 1; node <= nodes; ++node) {
        for (const int base : {0x180, 0x280, 0x380, 0x480}) {
            CanFrame frame;
            frame.id = static_cast<std::uint16_t>(base + node);
            frame.length = 8;
            frame.data = {node, 1, 2, 3, 4, 5, 6, 7};
            frames.push_back(frame);
        }
    }
    return frames;
}

void BM_StoreAReceivedPdo(benchmark::State& state)
{
    TransmitPdoStore store;
    const std::vector<CanFrame> frames = frames_of(static_cast<std::uint8_t>(state.range(0)));
    for (const CanFrame& frame : frames) {
        store.on_frame(frame);
    }
    std::size_t next = 0;
    for (auto _ : state) {
        store.on_frame(frames[next]);
        next = next + 1 == frames.size() ? 0 : next + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StoreAReceivedPdo)->Arg(8)->Arg(127);

void BM_ReadAPdo(benchmark::State& state)
{
    TransmitPdoStore store;
    for (const CanFrame& frame : frames_of(127)) {
        store.on_frame(frame);
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(store.read(0x185));
    }
}
BENCHMARK(BM_ReadAPdo);

void BM_ForgetANode(benchmark::State& state)
{
    TransmitPdoStore store;
    const std::vector<std::uint16_t> cob_ids{0x185, 0x285, 0x385, 0x485};
    for (auto _ : state) {
        store.forget(cob_ids);
    }
}
BENCHMARK(BM_ForgetANode);

void BM_ForgetEveryNode(benchmark::State& state)
{
    TransmitPdoStore store;
    for (auto _ : state) {
        store.forget_all();
    }
}
BENCHMARK(BM_ForgetEveryNode);

}  // namespace

BENCHMARK_MAIN();
