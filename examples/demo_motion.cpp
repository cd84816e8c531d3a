// Single-axis motion: each demo drive moves in profile position, velocity and torque mode, jogs,
// changes the velocity of its move, homes and stops; its status is read back after each move.
#include "demo_steps.h"
#include "zephrel.h"

#include <cstdio>

namespace {

// The status as the library reports it: the mode it last set and the drive's statusword.
bool show_status(uint8_t board, uint8_t node)
{
    char what[64];
    std::snprintf(what, sizeof what, "Zephrel_MotorStatus(node %u)", static_cast<unsigned>(node));
    uint8_t mode = 0;
    uint8_t target_reached = 0;
    uint16_t statusword = 0;
    const bool ok = step(what, Zephrel_MotorStatus(board, node, &mode, nullptr, nullptr, nullptr,
                                                   &target_reached, &statusword));
    if (ok) {
        std::printf("  mode %u, statusword 0x%04X, target reached %u\n",
                    static_cast<unsigned>(mode), static_cast<unsigned>(statusword),
                    static_cast<unsigned>(target_reached));
    }
    return ok;
}

bool move_one_drive(uint8_t board, uint8_t node)
{
    bool ok = true;
    const auto run = [&](const char* call, uint16_t result) {
        char what[64];
        std::snprintf(what, sizeof what, "%s(node %u)", call, static_cast<unsigned>(node));
        ok = step(what, result) && ok;
    };
    const auto status = [&] { ok = show_status(board, node) && ok; };

    run("Zephrel_PP_MotionMove", Zephrel_PP_MotionMove(board, node, 1, 1, 10000, 5000, 2000, 5000));
    status();
    run("Zephrel_PP_SetVelocity", Zephrel_PP_SetVelocity(board, node, 5000, 4000, 5000));
    run("Zephrel_PP_JOGMove", Zephrel_PP_JOGMove(board, node, -2000, 5000, 1000, 5000));
    status();
    run("Zephrel_PV_MotionMove", Zephrel_PV_MotionMove(board, node, 3000, 1500, 3000));
    run("Zephrel_PV_JOGMove", Zephrel_PV_JOGMove(board, node, 3000, -500, 3000));
    status();
    run("Zephrel_PT_MotionMove", Zephrel_PT_MotionMove(board, node, 100, 50));
    status();
    run("Zephrel_HM_HomeMove", Zephrel_HM_HomeMove(board, node, 35, 1000, 100, 5000));
    status();
    run("Zephrel_MotionStop", Zephrel_MotionStop(board, node, 20000));
    status();
    return ok;
}

}  // namespace

bool demo_motion(uint8_t board)
{
    bool ok = true;
    for (const DemoDrive& drive : kDemoDrives) {
        ok = move_one_drive(board, drive.node) && ok;
    }
    return ok;
}
