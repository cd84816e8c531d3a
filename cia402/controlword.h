// The controlword (object 0x6040): its bits, and the commands of the device control state
// machine that it gives.
#pragma once

#include <cstdint>

namespace zephrel::cia402 {

namespace control {
constexpr std::uint16_t kSwitchOn = 1u << 0;
constexpr std::uint16_t kEnableVoltage = 1u << 1;
constexpr std::uint16_t kQuickStop = 1u << 2;  // active low: 0 commands the quick stop
constexpr std::uint16_t kEnableOperation = 1u << 3;
// Mode specific: new set-point (profile position), homing operation start (homing).
constexpr std::uint16_t kNewSetPoint = 1u << 4;
constexpr std::uint16_t kChangeSetImmediately = 1u << 5;  // profile position
constexpr std::uint16_t kRelative = 1u << 6;              // profile position
constexpr std::uint16_t kFaultReset = 1u << 7;            // acts on its rising edge
constexpr std::uint16_t kHalt = 1u << 8;
}  // namespace control

// The commands with the bits the profile's command table names and every other bit clear.
// Transitions by their number in the profile's state diagram:
//
//   command            controlword  transitions
//   Shutdown           0x0006       2, 6, 8
//   Switch On          0x0007       3; as Disable Operation 5
//   Enable Operation   0x000F       4, 16; 3 and 4 at once from Ready to Switch On
//   Disable Voltage    0x0000       7, 9, 10, 12 (bit 1 clear, whatever the others say)
//   Quick Stop         0x0002       7, 10, 11 (bit 2 clear, bit 1 set)
//   Fault Reset        0x0080       15, on the rising edge of bit 7
namespace command {
constexpr std::uint16_t kShutdown = control::kQuickStop | control::kEnableVoltage;
constexpr std::uint16_t kSwitchOn = kShutdown | control::kSwitchOn;
constexpr std::uint16_t kEnableOperation = kSwitchOn | control::kEnableOperation;
constexpr std::uint16_t kDisableVoltage = 0;
constexpr std::uint16_t kQuickStop = control::kEnableVoltage;
constexpr std::uint16_t kFaultReset = control::kFaultReset;
}  // namespace command

}  // namespace zephrel::cia402
