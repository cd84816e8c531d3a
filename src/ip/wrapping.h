// 32-bit position arithmetic that wraps like the drives' own position counters instead of
// overflowing, and the conversion of a computed position to a set-point.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace zephrel::ip {

constexpr std::int32_t wrapping_add(std::int32_t a, std::int32_t b)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

constexpr std::int32_t wrapping_sub(std::int32_t a, std::int32_t b)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

// The size of a 32-bit difference, whole also for -2147483648.
constexpr std::uint32_t magnitude(std::int32_t a)
{
    return a >= 0 ? static_cast<std::uint32_t>(a) : 0u - static_cast<std::uint32_t>(a);
}

// A whole-valued position as a set-point; positions beyond the 32-bit range (only reachable
// through wrapped totals) are held at its ends rather than left undefined.
inline std::int32_t to_setpoint(double whole)
{
    constexpr double lowest = std::numeric_limits<std::int32_t>::min();
    constexpr double highest = std::numeric_limits<std::int32_t>::max();
    if (std::isnan(whole) || whole <= lowest) {
        return std::numeric_limits<std::int32_t>::min();
    }
    if (whole >= highest) {
        return std::numeric_limits<std::int32_t>::max();
    }
    return static_cast<std::int32_t>(whole);
}

}  // namespace zephrel::ip
