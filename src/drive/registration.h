// What registering a node with the master library takes, shared by Zephrel_AddMotor and the
// boot-up re-add.
#pragma once

#include <cstdint>

namespace zephrel::drive {

// AddNode's mode argument; the only one the library uses.
constexpr std::uint8_t kAddNodeMode = 1;

// The master answers this for a node it already knows; the drive is registered all the same.
constexpr std::uint16_t kNodeAlreadyAdded = 10;

}  // namespace zephrel::drive
