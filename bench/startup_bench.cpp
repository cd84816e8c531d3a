// How long the library takes to start 8, 32 and 127 simulated drives of types 1 and 3 with PDO
// event times of 10 ms and 100 ms (AddMotor, InitMotor, Servo_ON_OFF for each), beside the
// wire time of the frames the master sent and received meanwhile at 1 Mbit/s (read back from its
// trace, each frame at its worst-case length with stuff bits, the closing of the drives
// included), and how many drives failed to start.
//
//   startup_bench [rounds per case, default 3] [largest drive count, default 127]
#include "canopen/can/frame_timing.h"
#include "sim_master.h"
#include "zephrel.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace zephrel;
using Clock = std::chrono::steady_clock;

constexpr std::uint8_t kBoard = 0;
constexpr std::uint32_t kBitRate = 1000000;

struct Wire {
    std::uint64_t frames = 0;
    double seconds = 0;
};

// The frames of a candump log: "(seconds) interface ID#DATA".
Wire wire_of(const std::string& path)
{
    Wire wire;
    std::ifstream trace(path);
    std::string stamp;
    std::string interface_name;
    std::string frame;
    std::uint64_t bits = 0;
    while (trace >> stamp >> interface_name >> frame) {
        const std::size_t hash = frame.find('#');
        if (hash == std::string::npos) {
            continue;
        }
        const auto length = static_cast<std::uint8_t>((frame.size() - hash - 1) / 2);
        bits += canopen::can::data_frame_bits(length);
        ++wire.frames;
    }
    wire.seconds = static_cast<double>(bits) / kBitRate;
    return wire;
}

struct Round {
    double seconds = 0;
    double slowest_init = 0;
    std::uint32_t failures = 0;  // drives one of whose calls did not answer 0
    Wire wire;
};

Round start_up(std::uint16_t drive_type, std::uint8_t drives, std::uint16_t event_ms,
               const std::string& trace)
{
    NimbrelSim_Reset();
    NimbrelSim_Configure("virtual", kBitRate, 0);
    NimbrelSim_Trace(trace.c_str());
    for (std::uint8_t node = 1; node <= drives; ++node) {
        NimbrelSim_SetDriveType(kBoard, node, drive_type);
    }
    Round round;
    const auto started = Clock::now();
    if (Zephrel_InitMaster(ZEPHREL_MASTER_NIMBRELW, kBoard, 0) != ZEPHREL_OK) {
        round.failures = drives;
        return round;
    }
    for (std::uint8_t node = 1; node <= drives; ++node) {
        bool failed = Zephrel_AddMotor(kBoard, node, 0, 0, drive_type) != ZEPHREL_OK;
        const auto init_started = Clock::now();
        failed = Zephrel_InitMotor(kBoard, node, event_ms) != ZEPHREL_OK || failed;
        round.slowest_init = std::max(
            round.slowest_init,
            std::chrono::duration<double>(Clock::now() - init_started).count());
        failed = Zephrel_Servo_ON_OFF(kBoard, node, 1) != ZEPHREL_OK || failed;
        round.failures += failed ? 1 : 0;
    }
    round.seconds = std::chrono::duration<double>(Clock::now() - started).count();
    for (std::uint8_t node = 1; node <= drives; ++node) {
        Zephrel_CloseMotor(kBoard, node);
    }
    Zephrel_ShutdownMaster(kBoard);
    NimbrelSim_Trace("");
    NimbrelSim_Reset();  // closes the trace
    round.wire = wire_of(trace);
    return round;
}

}  // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const int largest = argc > 2 ? std::clamp(std::atoi(argv[2]), 1, 127) : 127;
    const std::string trace = "startup_bench_trace.log";
    std::printf("start-up of simulated drives at 1 Mbit/s, %d round(s) per case, medians; wire = "
                "bus time of the frames the start-up and close took\n",
                rounds);
    std::printf("%6s %4s %7s %9s %9s %7s %8s %12s %9s\n", "drives", "type", "event", "time [s]",
                "wire [s]", "time/wire", "frames", "slowest init", "failures");
    for (const std::uint16_t event_ms : {std::uint16_t{100}, std::uint16_t{10}}) {
        for (const std::uint16_t drive_type : {std::uint16_t{1}, std::uint16_t{3}}) {
            for (const int drives : {8, 32, 127}) {
                if (drives > largest) {
                    continue;
                }
                std::vector<Round> results;
                std::uint32_t failures = 0;
                for (int r = 0; r < rounds; ++r) {
                    results.push_back(start_up(drive_type, static_cast<std::uint8_t>(drives),
                                               event_ms, trace));
                    failures += results.back().failures;
                }
                std::sort(results.begin(), results.end(),
                          [](const Round& a, const Round& b) { return a.seconds < b.seconds; });
                const Round& median = results[results.size() / 2];
                std::printf("%6d %4u %5u ms %9.2f %9.2f %9.2f %8llu %10.2f s %5u/%d\n", drives,
                            drive_type, event_ms, median.seconds, median.wire.seconds,
                            median.wire.seconds > 0 ? median.seconds / median.wire.seconds : 0.0,
                            static_cast<unsigned long long>(median.wire.frames),
                            median.slowest_init, failures, drives * rounds);
                std::fflush(stdout);
            }
        }
    }
    std::remove(trace.c_str());
    return 0;
}
