// Initialising a registered drive by the plan of its drive type.
#pragma once

#include <cstdint>

namespace zephrel::drive {

// Configures the drive's PDOs and callbacks, marks it ready and starts it. event_time is in ms;
// 0 is taken as 1. Any node number is taken: one beyond the tables reads as unregistered.
std::uint16_t init_motor(std::uint8_t board, std::uint8_t node, std::uint16_t event_time);

}  // namespace zephrel::drive
