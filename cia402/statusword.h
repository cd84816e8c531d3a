// The statusword (object 0x6041): its bits. Bits 0, 1, 2, 3, 5 and 6 tell the device state
// (device_state.h); bits 12 and 13 mean what the mode of operation says
// (modes_of_operation.h).
#pragma once

#include <cstdint>

namespace zephrel::cia402 {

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

// The bits beside the state bits whose meaning does not depend on the mode, in bit order.
struct StatusFlag {
    std::uint16_t bit;
    const char* name;
};
inline constexpr StatusFlag kStatusFlags[] = {
    {status::kVoltageEnabled, "voltage enabled"}, {status::kWarning, "warning"},
    {status::kRemote, "remote"},                  {status::kTargetReached, "target reached"},
    {status::kInternalLimit, "internal limit"},
};

}  // namespace zephrel::cia402
