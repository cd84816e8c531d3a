// Starting the drive's own homing procedure. node is a drive node, and interpolated motion has
// been stopped.
#pragma once

#include <cstdint>

namespace zephrel::motion {

std::uint16_t home_move(std::uint8_t board, std::uint8_t node, std::uint8_t method,
                        std::uint32_t switch_speed, std::uint32_t zero_speed,
                        std::uint32_t acceleration);

}  // namespace zephrel::motion
