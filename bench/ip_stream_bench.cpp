// A 32-axis interpolated stream through the library to simulated drives, next to stress-ng on
// every core: the sync group's underruns (and the drives' own), the process's memory at the
// start and the end of the motion, and the CPU time the process took per second of motion. The
// sync group's depth of 100 ms runs beside the reference of a two-batch room, one after the
// other in the same run and under the same load.
//
//   ip_stream_bench [seconds of motion per case, default 600] [idle]
#include "sim_master.h"
#include "stress_load.h"
#include "zephrel.h"

#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace zephrel;

constexpr std::uint8_t kBoard = 0;
constexpr std::uint8_t kAxes = 32;
constexpr std::uint32_t kCycleMs = 5;

double resident_megabytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::atof(line.c_str() + 6) / 1024.0;
        }
    }
    return 0;
}

double cpu_seconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Result {
    std::uint32_t cycles = 0;
    std::uint32_t underruns = 0;        // periods of the stream that found nothing queued
    std::uint32_t drive_underruns = 0;  // SYNCs at which a drive had no new set-point
    double memory_start = 0;
    double memory_end = 0;
    double cpu_per_second = 0;
};

// Each axis runs a slow sine of its own phase, as changes per cycle.
std::vector<std::int32_t> path(std::uint32_t points)
{
    std::vector<std::int32_t> changes(static_cast<std::size_t>(kAxes) * points);
    for (std::uint8_t axis = 0; axis < kAxes; ++axis) {
        std::int32_t last = 0;
        for (std::uint32_t k = 0; k < points; ++k) {
            const double at = (k + 1.0) * kCycleMs / 1000.0;
            const auto x = static_cast<std::int32_t>(std::lround(3000.0 * std::sin(at + axis)));
            changes[static_cast<std::size_t>(axis) * points + k] = x - last;
            last = x;
        }
    }
    return changes;
}

Result stream(double seconds, std::uint32_t room_batches)
{
    NimbrelSim_Reset();
    std::uint8_t nodes[kAxes];
    std::uint8_t modes[kAxes] = {};
    for (std::uint8_t i = 0; i < kAxes; ++i) {
        nodes[i] = static_cast<std::uint8_t>(i + 1);
        NimbrelSim_SetDriveType(kBoard, nodes[i], 1);
    }
    Zephrel_InitMaster(ZEPHREL_MASTER_NIMBRELW, kBoard, 0);
    if (room_batches != 0) {
        NimbrelSim_SetSyncGroupRoom(kBoard, room_batches);
    }
    for (const std::uint8_t node : nodes) {
        Zephrel_AddMotor(kBoard, node, 0, 0, 1);
        Zephrel_InitMotor(kBoard, node, 100);
        Zephrel_Servo_ON_OFF(kBoard, node, 1);
        Zephrel_IPInitial(kBoard, node);
    }
    const auto points = static_cast<std::uint32_t>(seconds * 1000.0 / kCycleMs);
    std::vector<std::int32_t> changes = path(points);

    Result result;
    Zephrel_IP_PathMove(kBoard, kAxes, nodes, modes, points, changes.data(), 0);
    changes = {};
    std::this_thread::sleep_for(std::chrono::seconds(2));
    result.memory_start = resident_megabytes();
    const double cpu_start = cpu_seconds();
    const auto motion_start = std::chrono::steady_clock::now();
    // Until the last cycle has gone out (a worker that gave up ends the wait a little later),
    // looking often near the end: the periods after the last cycle count as underruns too.
    const auto give_up = motion_start + std::chrono::duration<double>(seconds + 30.0);
    std::uint32_t queued = 0;
    do {
        const bool near_end = result.cycles + 100 > points;
        std::this_thread::sleep_for(std::chrono::milliseconds(near_end ? 1 : 100));
        NimbrelSim_SyncGroupCounts(kBoard, &result.cycles, &result.underruns, &queued);
    } while (result.cycles < points && std::chrono::steady_clock::now() < give_up);
    const double motion =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - motion_start).count();
    result.cpu_per_second = (cpu_seconds() - cpu_start) / motion;
    result.memory_end = resident_megabytes();
    for (const std::uint8_t node : nodes) {
        SimDriveState state{};
        if (NimbrelSim_DriveState(kBoard, node, &state) != 0) {
            result.drive_underruns += state.interpolation_underruns;
        }
    }
    Zephrel_IP_Stop(kBoard, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    for (const std::uint8_t node : nodes) {
        Zephrel_CloseMotor(kBoard, node);
    }
    Zephrel_ShutdownMaster(kBoard);
    NimbrelSim_Reset();
    return result;
}

}  // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::max(5.0, std::atof(argv[1])) : 600.0;
    const bool idle = argc > 2 && std::strcmp(argv[2], "idle") == 0;
    bench::StressLoad stress;
    if (!idle && !stress.start()) {
        std::printf("stress-ng not found (apt-get install stress-ng): running idle\n");
    }
    std::printf("%u-axis interpolated stream, %.0f s of motion per case, %s\n", kAxes, seconds,
                stress.running() ? "next to stress-ng --cpu 0" : "idle");
    std::printf("%-22s %8s %10s %16s %12s %12s %10s\n", "sync group", "cycles", "underruns",
                "drive underruns", "RSS start", "RSS end", "CPU s/s");
    for (const std::uint32_t room : {0u, 2u}) {
        const Result result = stream(seconds, room);
        std::printf("%-22s %8u %10u %16u %9.1f MB %9.1f MB %10.3f\n",
                    room == 0 ? "depth 100 ms" : "room of 2 batches", result.cycles,
                    result.underruns, result.drive_underruns, result.memory_start,
                    result.memory_end, result.cpu_per_second);
        std::fflush(stdout);
    }
    return 0;
}
