// Interpolated motion of two demo drives: a line move and a path move streamed through the
// simulated master's sync group, then stopped; the set-points the master transmitted for each
// axis are read back through the simulated master's control interface.
#include "demo_steps.h"
#include "sim_master.h"
#include "zephrel.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr uint8_t kAxes = 2;
constexpr uint32_t kPathPoints = 20;

uint16_t interpolation_cob_id(uint8_t node)
{
    return static_cast<uint16_t>(0x200 + node);
}

uint32_t transmitted_count(uint8_t board, uint8_t node)
{
    return NimbrelSim_SyncGroupRecords(board, interpolation_cob_id(node), nullptr, 0);
}

// The stream has ended once the sync group has sent everything it was given and nothing more
// arrives: the worker keeps it supplied well ahead while there is more to send.
bool wait_for_stream_end(uint8_t board, uint8_t node)
{
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    uint32_t seen = 0;
    while (std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const uint32_t count = transmitted_count(board, node);
        if (count > 0 && count == seen && NimbrelSim_SyncGroupPending(board) == 0) {
            return true;
        }
        seen = count;
    }
    return false;
}

void print_setpoints(uint8_t board, uint8_t node)
{
    std::vector<uint8_t> records(8 * static_cast<size_t>(transmitted_count(board, node)));
    const uint32_t count =
        NimbrelSim_SyncGroupRecords(board, interpolation_cob_id(node), records.data(),
                                    static_cast<uint32_t>(records.size() / 8));
    std::printf("  node %u (COB-ID 0x%03X), %u set-points:", node, interpolation_cob_id(node),
                count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* record = &records[8 * i];
        const auto setpoint = static_cast<int32_t>(
            static_cast<uint32_t>(record[0]) | static_cast<uint32_t>(record[1]) << 8 |
            static_cast<uint32_t>(record[2]) << 16 | static_cast<uint32_t>(record[3]) << 24);
        std::printf("%s%d", i % 16 == 0 ? "\n   " : " ", static_cast<int>(setpoint));
    }
    std::printf("\n");
}

}  // namespace

bool demo_ip(uint8_t board)
{
    const uint8_t nodes[kAxes] = {kDemoDrives[0].node, kDemoDrives[1].node};
    bool ok = true;
    for (const uint8_t node : nodes) {
        ok &= step(("Zephrel_IPInitial(node " + std::to_string(node) + ")").c_str(),
                   Zephrel_IPInitial(board, node));
    }

    // Both axes by distance, 10000 and 5000 units per second, 50 ms ramps.
    const int32_t targets[kAxes] = {1000, 500};
    const uint8_t target_modes[kAxes] = {0, 0};
    ok &= step("Zephrel_IP_LineMove(1000 and 500, 15000/s, 50 ms)",
               Zephrel_IP_LineMove(board, kAxes, nodes, targets, target_modes, 15000, 50, 50, 0));

    // Then, cycle by cycle, node 1 back by 10 and node 2 on by 5.
    std::vector<int32_t> points(kAxes * kPathPoints);
    for (uint32_t k = 0; k < kPathPoints; ++k) {
        points[k] = -10;
        points[kPathPoints + k] = 5;
    }
    const uint8_t point_modes[kAxes] = {0, 0};
    ok &=
        step("Zephrel_IP_PathMove(20 increments per axis)",
             Zephrel_IP_PathMove(board, kAxes, nodes, point_modes, kPathPoints, points.data(), 0));

    const bool streamed = wait_for_stream_end(board, nodes[0]);
    std::printf("  %s\n", streamed ? "stream sent" : "stream did not end in time");
    ok &= streamed;
    ok &= step("Zephrel_IP_Stop", Zephrel_IP_Stop(board, 0));
    for (const uint8_t node : nodes) {
        print_setpoints(board, node);
    }
    return ok;
}
