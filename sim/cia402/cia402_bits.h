// The bits of the CiA 402 controlword (0x6040) and statusword (0x6041), and the modes of
// operation (0x6060) the simulated drives run.
#pragma once

#include <cstdint>

namespace zephrel::sim::cia402 {

namespace control {
constexpr std::uint16_t kSwitchOn = 1u << 0;
constexpr std::uint16_t kEnableVoltage = 1u << 1;
constexpr std::uint16_t kQuickStop = 1u << 2;  // active low: 0 commands the quick stop
constexpr std::uint16_t kEnableOperation = 1u << 3;
// Mode specific: new set-point (profile position), homing operation start (homing).
constexpr std::uint16_t kNewSetPoint = 1u << 4;
constexpr std::uint16_t kChangeImmediately = 1u << 5;  // profile position
constexpr std::uint16_t kRelative = 1u << 6;           // profile position
constexpr std::uint16_t kFaultReset = 1u << 7;         // acts on its rising edge
constexpr std::uint16_t kHalt = 1u << 8;
}  // namespace control

namespace status {
constexpr std::uint16_t kReadyToSwitchOn = 1u << 0;
constexpr std::uint16_t kSwitchedOn = 1u << 1;
constexpr std::uint16_t kOperationEnabled = 1u << 2;
constexpr std::uint16_t kFault = 1u << 3;
constexpr std::uint16_t kVoltageEnabled = 1u << 4;
constexpr std::uint16_t kQuickStop = 1u << 5;  // active low: 0 while a quick stop is active
constexpr std::uint16_t kSwitchOnDisabled = 1u << 6;
constexpr std::uint16_t kWarning = 1u << 7;
constexpr std::uint16_t kRemote = 1u << 9;
constexpr std::uint16_t kTargetReached = 1u << 10;
constexpr std::uint16_t kInternalLimit = 1u << 11;
// Mode specific: set-point acknowledge (profile position), speed zero (profile velocity),
// homing attained (homing), interpolation active (interpolated position).
constexpr std::uint16_t kModeSpecific12 = 1u << 12;
// Mode specific: following error (profile position), homing error (homing).
constexpr std::uint16_t kModeSpecific13 = 1u << 13;
}  // namespace status

enum class OperationMode : std::int8_t {
    None = 0,
    ProfilePosition = 1,
    ProfileVelocity = 3,
    ProfileTorque = 4,
    Homing = 6,
    InterpolatedPosition = 7,
};

constexpr bool is_supported_mode(std::int64_t value)
{
    switch (value) {
    case 0:
    case 1:
    case 3:
    case 4:
    case 6:
    case 7: return true;
    default: return false;
    }
}

}  // namespace zephrel::sim::cia402
