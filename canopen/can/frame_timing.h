// How long a CAN 2.0A data frame occupies the bus. Bus load is reported from these figures, so
// they take the worst case of bit stuffing: a stuff bit after every four bits of the stuffed
// part, as the first stuff bit can come after five equal bits and each further one after four.
#pragma once

#include <cstdint>

namespace zephrel::canopen::can {

// Bits of a data frame with `length` data bytes (above 8 counts as 8), from the start of frame
// to the end of the intermission that must pass before the next frame can start.
constexpr std::uint32_t data_frame_bits(std::uint8_t length)
{
    const std::uint32_t data_bits = 8u * (length > 8 ? 8u : length);
    // Start of frame, identifier, RTR, IDE, r0, DLC, data and the 15-bit CRC are stuffed.
    const std::uint32_t stuffed = 1 + 11 + 1 + 1 + 1 + 4 + data_bits + 15;
    const std::uint32_t stuff_bits = (stuffed - 1) / 4;
    // CRC delimiter, ACK slot, ACK delimiter, end of frame and intermission are not.
    const std::uint32_t fixed_tail = 1 + 1 + 1 + 7 + 3;
    return stuffed + stuff_bits + fixed_tail;
}

// The same time in nanoseconds at `bit_rate` bits per second (at the CiA bit rates from
// 10 kbit/s to 1 Mbit/s one bit is a whole number of nanoseconds).
constexpr std::uint64_t data_frame_time_ns(std::uint8_t length, std::uint32_t bit_rate)
{
    return static_cast<std::uint64_t>(data_frame_bits(length)) * 1000000000ull / bit_rate;
}

}  // namespace zephrel::canopen::can
