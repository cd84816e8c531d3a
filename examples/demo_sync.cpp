// Synchronised motion on the demo network: the first two demo drives set up for SYNC moves,
// moved together, and stopped with the profiles of that move.
#include "demo_steps.h"
#include "zephrel.h"

#include <cstdio>

bool demo_sync(uint8_t board)
{
    const uint8_t nodes[] = {kDemoDrives[0].node, kDemoDrives[1].node};
    constexpr uint8_t kAxes = sizeof nodes;
    char what[64];
    bool ok = true;

    for (const uint8_t node : nodes) {
        std::snprintf(what, sizeof what, "Zephrel_SYNCInitial(node %u)", node);
        ok = step(what, Zephrel_SYNCInitial(board, node)) && ok;
    }

    const int32_t targets[kAxes] = {40000, -20000};
    const uint32_t accelerations[kAxes] = {5000, 2500};
    const uint32_t velocities[kAxes] = {20000, 10000};
    const uint32_t decelerations[kAxes] = {5000, 2500};
    std::snprintf(what, sizeof what, "Zephrel_SYNCMove(nodes %u and %u, absolute)", nodes[0],
                  nodes[1]);
    ok = step(what, Zephrel_SYNCMove(board, kAxes, nodes, targets, accelerations, velocities,
                                     decelerations, 1)) &&
         ok;

    std::snprintf(what, sizeof what, "Zephrel_SYNCStop(nodes %u and %u)", nodes[0], nodes[1]);
    ok = step(what, Zephrel_SYNCStop(board, kAxes, nodes)) && ok;
    return ok;
}
