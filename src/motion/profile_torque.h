// Torque moves in profile torque mode. node is a drive node, and interpolated motion has been
// stopped.
#pragma once

#include <cstdint>

namespace zephrel::motion {

std::uint16_t pt_motion_move(std::uint8_t board, std::uint8_t node, std::uint32_t torque_slope,
                             std::int16_t torque);

}  // namespace zephrel::motion
