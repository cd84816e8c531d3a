// The CiA 402 device control state machine: the states of a drive's power stage, the commands
// its controlword gives, and which command leads from which state where.
#pragma once

#include "cia402/device_state.h"

#include <cstdint>
#include <optional>

namespace zephrel::sim::cia402 {

using zephrel::cia402::DeviceState;

enum class DeviceCommand : std::uint8_t {
    None,  // no command: bit 7 held high, or nothing the state machine acts on
    Shutdown,
    SwitchOn,         // also Disable Operation from Operation Enabled
    EnableOperation,  // also Switch On + Enable Operation from Ready to Switch On
    DisableVoltage,
    QuickStop,
    FaultReset,
};

// The command of a controlword write; `previous` is the controlword before it, since the
// fault reset acts on the rising edge of bit 7.
DeviceCommand decode_controlword(std::uint16_t previous, std::uint16_t controlword);

// The state `command` leads to from `state`, or nothing when it makes no transition there.
// `quick_stop_may_resume`: the quick stop option code lets Enable Operation leave Quick Stop
// Active (transition 16).
std::optional<DeviceState> next_state(DeviceState state, DeviceCommand command,
                                      bool quick_stop_may_resume);

// Statusword bits 0 to 6 of the state: its pattern's bits, and voltage enabled (bit 4) in every
// state but Not Ready to Switch On.
std::uint16_t state_bits(DeviceState state);

// Whether the motor is under control: the power stage drives it.
constexpr bool power_stage_on(DeviceState state)
{
    return state == DeviceState::OperationEnabled || state == DeviceState::QuickStopActive ||
           state == DeviceState::FaultReactionActive;
}

}  // namespace zephrel::sim::cia402
