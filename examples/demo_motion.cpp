// Single-axis motion: the demo drives move in profile position mode (one of them changing the
// velocity of its move under way), jog, run in profile velocity and profile torque mode, stop,
// and home, on the current position and on a home switch. Each move is waited for through
// Zephrel_MotorStatus with a progress line.
#include "demo_steps.h"
#include "zephrel.h"

#include <cstdio>
#include <string>

namespace {

constexpr uint16_t kTargetReached = 0x0400;
constexpr uint16_t kHomingAttained = 0x1000;
constexpr uint32_t kStopDeceleration = 40000;

std::string label(const char* function, uint8_t node, const std::string& more = "")
{
    return std::string(function) + "(node " + std::to_string(node) + more + ")";
}

// Per drive: the target of its position move, its velocity, and its torque.
struct MoveSet {
    int32_t target;
    int32_t velocity;
    int16_t torque;
};
constexpr MoveSet kMoves[] = {{20000, 6000, 35}, {-15000, -4000, -30}, {10000, 3000, 40}};

bool wait_all(uint8_t board, uint16_t bits, Progress progress, double seconds = 15.0)
{
    bool ok = true;
    for (const DemoDrive& drive : kDemoDrives) {
        ok &= wait_for_drive(board, drive.node, bits, progress, seconds);
    }
    return ok;
}

bool stop_all(uint8_t board)
{
    bool ok = true;
    for (const DemoDrive& drive : kDemoDrives) {
        ok &= step(label("Zephrel_MotionStop", drive.node).c_str(),
                   Zephrel_MotionStop(board, drive.node, kStopDeceleration));
    }
    return wait_all(board, kTargetReached, Progress::Velocity) && ok;
}

bool profile_position(uint8_t board)
{
    bool ok = true;
    record_phase("profile position");
    for (std::size_t i = 0; i < 3; ++i) {
        const uint8_t node = kDemoDrives[i].node;
        ok &= step(label("Zephrel_PP_MotionMove", node, " to " + std::to_string(kMoves[i].target))
                       .c_str(),
                   Zephrel_PP_MotionMove(board, node, 0, 1, kMoves[i].target, 40000, 10000, 40000));
    }
    pause_for(0.5);
    const uint8_t first = kDemoDrives[0].node;
    ok &= step(label("Zephrel_PP_SetVelocity", first, ", 20000/s").c_str(),
               Zephrel_PP_SetVelocity(board, first, 40000, 20000, 40000));
    ok &= wait_all(board, kTargetReached, Progress::Position);

    record_phase("jog");
    for (const DemoDrive& drive : kDemoDrives) {
        ok &= step(label("Zephrel_PP_JOGMove", drive.node, " by -5000").c_str(),
                   Zephrel_PP_JOGMove(board, drive.node, -5000, 40000, 8000, 40000));
    }
    return wait_all(board, kTargetReached, Progress::Position) && ok;
}

bool profile_velocity(uint8_t board)
{
    bool ok = true;
    record_phase("profile velocity");
    for (std::size_t i = 0; i < 3; ++i) {
        const uint8_t node = kDemoDrives[i].node;
        ok &= step(label("Zephrel_PV_MotionMove", node, " at " + std::to_string(kMoves[i].velocity))
                       .c_str(),
                   Zephrel_PV_MotionMove(board, node, 20000, kMoves[i].velocity, 20000));
    }
    ok &= wait_all(board, kTargetReached, Progress::Velocity);
    pause_for(0.8);
    for (std::size_t i = 0; i < 3; ++i) {
        const uint8_t node = kDemoDrives[i].node;
        const int32_t back = -kMoves[i].velocity / 2;
        ok &= step(label("Zephrel_PV_JOGMove", node, " at " + std::to_string(back)).c_str(),
                   Zephrel_PV_JOGMove(board, node, 20000, back, 20000));
    }
    ok &= wait_all(board, kTargetReached, Progress::Velocity);
    pause_for(0.5);
    record_phase("stop");
    return stop_all(board) && ok;
}

bool profile_torque(uint8_t board)
{
    bool ok = true;
    record_phase("profile torque");
    for (std::size_t i = 0; i < 3; ++i) {
        const uint8_t node = kDemoDrives[i].node;
        ok &= step(label("Zephrel_PT_MotionMove", node, " with " + std::to_string(kMoves[i].torque))
                       .c_str(),
                   Zephrel_PT_MotionMove(board, node, 100, kMoves[i].torque));
    }
    ok &= wait_all(board, kTargetReached, Progress::Torque);
    pause_for(1.0);  // the torque accelerates the load against its friction
    record_phase("stop");
    return stop_all(board) && ok;
}

bool homing(uint8_t board)
{
    bool ok = true;
    record_phase("homing");
    // The second drive homes on its home switch (method 19: the switch is active above its
    // edge); the others take their current position as home (method 35).
    for (const DemoDrive& drive : kDemoDrives) {
        const bool on_switch = drive.node == kDemoDrives[1].node;
        const uint8_t method = on_switch ? 19 : 35;
        ok &= step(label("Zephrel_HM_HomeMove", drive.node, ", method " + std::to_string(method))
                       .c_str(),
                   Zephrel_HM_HomeMove(board, drive.node, method, 15000, 3000, 60000));
    }
    return wait_all(board, kTargetReached | kHomingAttained, Progress::Position, 20.0) && ok;
}

}  // namespace

bool demo_motion(uint8_t board)
{
    bool ok = profile_position(board);
    ok &= profile_velocity(board);
    ok &= profile_torque(board);
    ok &= homing(board);
    return ok;
}
