// The faults a simulated drive can suffer (a test or the demo injects them), with what each
// one reports: the CiA 301 emergency error code (also recorded in 0x1003), the error register
// bits, the manufacturer's alarm code (0x2001 on the drive types that have it) and how the
// drive reacts.
#pragma once

#include <cstdint>

namespace zephrel::sim::cia402 {

enum class DriveFault : std::uint8_t {
    FollowingError,
    OverCurrent,
};

enum class FaultReaction : std::uint8_t {
    // As the fault reaction option code (0x605E) says: 0 power stage off, 1 slow down with
    // the profile deceleration, 2 with the quick stop deceleration; then the Fault state.
    ByOptionCode,
    // The power stage cannot be trusted: it switches off at once and the motor coasts.
    PowerOff,
};

struct FaultInfo {
    DriveFault fault;
    std::uint16_t error_code;
    std::uint8_t error_register;
    std::uint16_t alarm_code;
    FaultReaction reaction;
    const char* name;
};

const FaultInfo& fault_info(DriveFault fault);

// The alarm code that says no alarm is pending.
constexpr std::uint16_t kNoAlarm = 0;

}  // namespace zephrel::sim::cia402
