// Writes a trace of a master's typical traffic on the virtual bus to the file named by the
// first argument, and prints each traced frame as "ID LENGTH DATA TIME_US" (hex, hex, hex,
// decimal) on standard output, so that another reader of the trace can be checked against it.
#include "canopen/can/frame_trace.h"
#include "canopen/can/tracing_transport.h"
#include "canopen/can/virtual_can_bus.h"

#include <atomic>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <vector>

namespace {

using namespace zephrel::canopen::can;

CanFrame frame_of(std::uint16_t id, std::initializer_list<std::uint8_t> bytes)
{
    CanFrame frame;
    frame.id = id;
    for (std::uint8_t byte : bytes) {
        frame.data[frame.length++] = byte;
    }
    return frame;
}

void print(const CanFrame& frame)
{
    std::printf("%X %u ", static_cast<unsigned>(frame.id), static_cast<unsigned>(frame.length));
    for (std::uint8_t i = 0; i < frame.length; ++i) {
        std::printf("%02X", static_cast<unsigned>(frame.data[i]));
    }
    std::printf("%s %llu\n", frame.length == 0 ? "-" : "", static_cast<unsigned long long>(frame.time_us));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: write_sample_trace TRACE_FILE\n");
        return 2;
    }
    // A manual clock a second past a whole second, so that the fraction shows all six digits.
    std::atomic<std::uint64_t> now_us{1000001};
    VirtualCanBus bus(500000, [&now_us] { return now_us.load(); });
    // The trace starts at a fixed wall-clock time, a second past a whole second as well.
    constexpr std::uint64_t kStartUs = 1700000001000001;
    auto trace = std::make_shared<FrameTrace>(argv[1], FrameTrace::WriteFailure{}, [](std::uint64_t) { return kStartUs; });
    if (!trace->is_open()) {
        std::perror(argv[1]);
        return 2;
    }
    // What the trace must hold, in order: every frame at its time on the bus, as an endpoint
    // that listens to the whole bus hears them.
    std::mutex mutex;
    std::vector<CanFrame> expected;
    TracingTransport master(bus.attach(), trace, "vbus0");
    auto node = bus.attach();
    auto monitor = bus.attach();
    monitor->set_receiver([&](const CanFrame& frame) {
        const std::lock_guard<std::mutex> lock(mutex);
        expected.push_back(frame);
    });
    CanTransport& node_side = *node;
    node->set_receiver([&node_side](const CanFrame& request) {
        if (request.id == 0x605) {
            node_side.send(frame_of(0x585, {0x60, request.data[1], request.data[2], request.data[3], 0, 0, 0, 0}));
        }
        if (request.id == 0x080) {
            node_side.send(frame_of(0x185, {0x10, 0x27, 0x00, 0x00, 0x37, 0x06}));
        }
    });
    auto send = [&](const CanFrame& frame) {
        master.send(frame);
        bus.wait_until_idle();
        now_us += 1000;
    };
    send(frame_of(0x000, {0x01, 0x00}));
    send(frame_of(0x605, {0x2B, 0x83, 0x60, 0x00, 0xE8, 0x03, 0x00, 0x00}));
    send(frame_of(0x305, {0xE8, 0x03, 0x00, 0x00, 0x0F, 0x00}));
    send(frame_of(0x080, {}));
    send(frame_of(0x7FF, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    node->send(frame_of(0x705, {0x05}));
    node->send(frame_of(0x085, {0x30, 0x81, 0x11, 0, 0, 0, 0, 0}));
    bus.wait_until_idle();

    const std::lock_guard<std::mutex> lock(mutex);
    // The trace's stamps count from its first frame's on.
    for (CanFrame frame : expected) {
        frame.time_us = kStartUs + (frame.time_us - expected.front().time_us);
        print(frame);
    }
    return trace->write_failed() ? 1 : 0;
}
