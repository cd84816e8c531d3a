// What a CiA 402 drive's statusword (0x6041) and mode of operation display (0x6061) say, in
// words: the state of the power state machine, the flags that are set, the mode's name.
#pragma once

#include "cia402/device_state.h"
#include "cia402/statusword.h"

#include <cstdint>
#include <string>

namespace zephrel::cli {

using DriveState = cia402::DeviceState;

namespace statusword {
using cia402::status::kFault;
using cia402::status::kTargetReached;
// Profile position: following error; homing: homing error.
constexpr std::uint16_t kModeBit13 = cia402::status::kModeSpecific13;
// Homing: homing attained.
constexpr std::uint16_t kModeBit12 = cia402::status::kModeSpecific12;
}  // namespace statusword

DriveState drive_state(std::uint16_t statusword);
const char* state_name(DriveState state);
// "Operation Enabled; voltage enabled, remote, target reached", the mode-specific bits 12 and
// 13 named after `mode` (the mode of operation display).
std::string describe_statusword(std::uint16_t statusword, std::int8_t mode);
// "profile position", "homing", ...; "mode N" for the manufacturer's and unknown modes.
std::string mode_name(std::int8_t mode);

}  // namespace zephrel::cli
