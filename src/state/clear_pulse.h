// Setting the drive's actual position to a given value (homing method 35 on the current
// position); the drive is left switched on, homing.
#pragma once

#include <cstdint>

namespace zephrel::state {

// node is a drive node.
std::uint16_t clear_pulse(std::uint8_t board, std::uint8_t node, std::int32_t position);

}  // namespace zephrel::state
