// A synchronised move with one profile for the whole group: each axis's velocity is the group's
// velocity scaled by its share of the longest distance, so that all axes arrive together.
#include "frame/globals.h"
#include "ip/ip_controller.h"
#include "sync/axis_list.h"
#include "zephrel.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace zephrel::sync {

namespace {

// A target minus a position, or the magnitude of -2147483648, needs more than 32 bits.
using Distance = std::uint64_t;

Distance magnitude(std::int64_t difference)
{
    return static_cast<Distance>(difference < 0 ? -difference : difference);
}

std::uint32_t shared_velocity(Distance distance, std::uint32_t velocity, Distance longest)
{
    const double scaled =
        static_cast<double>(distance) * static_cast<double>(velocity) / static_cast<double>(longest);
    // Rounding can land a hair above velocity for the longest distance; never past 32 bits.
    return static_cast<std::uint32_t>(std::min(scaled, static_cast<double>(velocity)));
}

}  // namespace

}  // namespace zephrel::sync

using namespace zephrel;

extern "C" ZEPHREL_API uint16_t ZEPHREL_CALL Zephrel_SYNCMove_Ex(
    uint8_t board, uint8_t count, const uint8_t* nodes, const int32_t* targets,
    uint32_t acceleration, uint32_t velocity, uint32_t deceleration, uint8_t absolute)
{
    if (!sync::axis_lists_usable(count, nodes, targets)) {
        return ZEPHREL_ERR_BAD_ARGUMENT;
    }
    if (ip::IsIPThreadRunning()) {
        ip::StopIPThread();
    }
    std::array<sync::Distance, frame::kSyncAxisLimit> distances{};
    for (std::uint8_t i = 0; i < count; ++i) {
        std::int64_t difference = targets[i];
        if (absolute != 0) {
            const std::uint8_t node = nodes[i];
            if (!frame::is_drive_node(node)) {
                return ZEPHREL_ERR_NODE_NUMBER;
            }
            std::int32_t position = 0;
            if (const std::uint16_t result = Zephrel_PP_CurrentPosition(board, node, &position)) {
                return result;
            }
            difference -= position;
        }
        distances[i] = sync::magnitude(difference);
    }
    if (count == 0) {
        return ZEPHREL_OK;
    }
    const sync::Distance longest = *std::max_element(distances.begin(), distances.begin() + count);
    if (longest == 0) {
        return ZEPHREL_OK;  // every axis already where it is to go
    }
    std::array<std::uint32_t, frame::kSyncAxisLimit> velocities{};
    std::array<std::uint32_t, frame::kSyncAxisLimit> accelerations{};
    std::array<std::uint32_t, frame::kSyncAxisLimit> decelerations{};
    for (std::uint8_t i = 0; i < count; ++i) {
        velocities[i] = sync::shared_velocity(distances[i], velocity, longest);
        accelerations[i] = acceleration;
        decelerations[i] = deceleration;
    }
    return Zephrel_SYNCMove(board, count, nodes, targets, accelerations.data(), velocities.data(),
                            decelerations.data(), absolute);
}
