// Preparing one drive for synchronised moves.
#pragma once

#include <cstdint>

namespace zephrel::sync {

// Refuses a drive type beyond 0 to 4 (30000, operator told) before it stops interpolated
// motion, then runs the drive type's setup. Any node number is taken: one beyond the tables
// reads as unregistered.
std::uint16_t sync_initial(std::uint8_t board, std::uint8_t node);

}  // namespace zephrel::sync
