// A classical CAN 2.0A data frame as a transport sends and receives it.
#pragma once

#include <array>
#include <cstdint>

namespace zephrel::canopen::can {

struct CanFrame {
    std::uint16_t id = 0;           // 11-bit identifier
    std::uint8_t length = 0;        // 0 to 8
    std::array<std::uint8_t, 8> data{};
    std::uint64_t time_us = 0;      // when the frame was on the bus (receive) or sent
};

}  // namespace zephrel::canopen::can
