// Makes the trajectory arithmetic round like double arithmetic on every x86 build.
//
// Without SSE2 the compiler computes in the x87 unit, which by default keeps every intermediate
// result with a 64-bit mantissa instead of double's 53 bits. The plan then differs from an SSE
// build: 25 ms times 0.2 cycles per millisecond comes out a hair above 5 (0.2 is not exact in
// binary), its ceiling is 6 cycles instead of 5, and every set-point after it moves. Rounding
// intermediates through stores would still round twice (to 64 bits, then to 53), which differs
// from a single rounding in rare cases; the x87 precision control rounds every operation once,
// to 53 bits, exactly as SSE does. +, -, *, / and the square root are then the same bit for bit;
// the x87 unit's wider exponent range only matters beyond double's range, which no set-point
// computation reaches.
//
// The scope sets the precision for its own lifetime and gives the caller's setting back, so an
// application thread that calls into the library keeps its own x87 mode.
#pragma once

#include <cstdint>

namespace zephrel::platform {

#if (defined(__i386__) || defined(_M_IX86)) && !defined(__SSE2_MATH__) && defined(__GNUC__)

class DoublePrecisionScope {
public:
    DoublePrecisionScope()
    {
        // Bits 8 and 9 of the control word select the precision; 10 is 53 bits.
        constexpr std::uint16_t kPrecisionMask = 0x0300;
        constexpr std::uint16_t kDoublePrecision = 0x0200;
        __asm__ __volatile__("fnstcw %0" : "=m"(saved_) : : "memory");
        const std::uint16_t doubled =
            static_cast<std::uint16_t>((saved_ & ~kPrecisionMask) | kDoublePrecision);
        __asm__ __volatile__("fldcw %0" : : "m"(doubled) : "memory");
    }
    ~DoublePrecisionScope() { __asm__ __volatile__("fldcw %0" : : "m"(saved_) : "memory"); }
    DoublePrecisionScope(const DoublePrecisionScope&) = delete;
    DoublePrecisionScope& operator=(const DoublePrecisionScope&) = delete;

private:
    std::uint16_t saved_ = 0;
};

#else

// SSE and every other target already round each operation to double. The empty constructor
// and destructor are user-provided so that a scope object does not read as an unused variable.
class DoublePrecisionScope {
public:
    DoublePrecisionScope() {}
    ~DoublePrecisionScope() {}
    DoublePrecisionScope(const DoublePrecisionScope&) = delete;
    DoublePrecisionScope& operator=(const DoublePrecisionScope&) = delete;
};

#endif

}  // namespace zephrel::platform
