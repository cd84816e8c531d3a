// Synchronised motion on the demo network: the first two demo drives set up for SYNC moves,
// moved together so that they arrive together, moved back and stopped on the way.
#include "demo_steps.h"
#include "zephrel.h"

#include <cstdio>

namespace {

constexpr uint16_t kTargetReached = 0x0400;

}  // namespace

bool demo_sync(uint8_t board)
{
    const uint8_t nodes[] = {kDemoDrives[0].node, kDemoDrives[1].node};
    constexpr uint8_t kAxes = sizeof nodes;
    char what[80];
    bool ok = true;
    record_phase("synchronised move");

    for (const uint8_t node : nodes) {
        std::snprintf(what, sizeof what, "Zephrel_SYNCInitial(node %u)", node);
        ok &= step(what, Zephrel_SYNCInitial(board, node));
    }

    const int32_t targets[kAxes] = {30000, -10000};
    std::snprintf(what, sizeof what, "Zephrel_SYNCMove_Ex(nodes %u and %u to %d and %d)",
                  nodes[0], nodes[1], targets[0], targets[1]);
    ok &= step(what, Zephrel_SYNCMove_Ex(board, kAxes, nodes, targets, 30000, 12000, 30000, 1));
    ok &= wait_for_drives(board, nodes, kAxes, kTargetReached, 15.0);

    record_phase("synchronised stop");
    const int32_t home[kAxes] = {0, 0};
    std::snprintf(what, sizeof what, "Zephrel_SYNCMove_Ex(nodes %u and %u back to 0)", nodes[0],
                  nodes[1]);
    ok &= step(what, Zephrel_SYNCMove_Ex(board, kAxes, nodes, home, 30000, 12000, 30000, 1));
    pause_for(1.0);
    std::snprintf(what, sizeof what, "Zephrel_SYNCStop(nodes %u and %u)", nodes[0], nodes[1]);
    ok &= step(what, Zephrel_SYNCStop(board, kAxes, nodes));
    return wait_for_drives(board, nodes, kAxes, kTargetReached, 15.0) && ok;
}
