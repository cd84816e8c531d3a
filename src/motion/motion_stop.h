// The single-axis stop, whatever mode the drive runs in. node is a drive node, and interpolated
// motion has been stopped.
#pragma once

#include <cstdint>

namespace zephrel::motion {

std::uint16_t motion_stop(std::uint8_t board, std::uint8_t node, std::uint32_t deceleration);

}  // namespace zephrel::motion
