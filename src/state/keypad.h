// Drive parameters addressed by keypad group and number. node is a drive node.
#pragma once

#include <cstdint>

namespace zephrel::state {

// Writes the low length bytes (1 to 4) of value to the parameter.
std::uint16_t set_keypad(std::uint8_t board, std::uint8_t node, std::uint8_t group,
                         std::uint8_t number, std::uint8_t length, std::uint32_t value);

// Reads the parameter; length and value are written only on success.
std::uint16_t get_keypad(std::uint8_t board, std::uint8_t node, std::uint8_t group,
                         std::uint8_t number, std::uint8_t& length, std::uint32_t& value);

}  // namespace zephrel::state
