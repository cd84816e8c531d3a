// The bit rates of CiA 301's bit timing table, in bit/s: a CANopen network runs at one of
// these, and a node set to any other rate cannot take part in it.
#pragma once

#include <cstdint>

namespace zephrel::canopen {

constexpr std::uint32_t kBitRates[] = {10000,  20000,  50000,  125000,
                                       250000, 500000, 800000, 1000000};

constexpr bool is_bit_rate(std::uint32_t bits_per_second)
{
    for (const std::uint32_t rate : kBitRates) {
        if (rate == bits_per_second) {
            return true;
        }
    }
    return false;
}

}  // namespace zephrel::canopen
