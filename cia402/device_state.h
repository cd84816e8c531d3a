// The states of the device control state machine, and the statusword bits that tell each: a
// state is shown when the statusword's bits under its mask equal its value.
#pragma once

#include <cstdint>

namespace zephrel::cia402 {

// Numbered in the profile's order; the master libraries' control interface reports a simulated
// drive's state by these numbers.
enum class DeviceState : std::uint8_t {
    NotReadyToSwitchOn,
    SwitchOnDisabled,
    ReadyToSwitchOn,
    SwitchedOn,
    OperationEnabled,
    QuickStopActive,
    FaultReactionActive,
    Fault,
    // A statusword whose state bits match none of the states above; a drive's state machine is
    // never in it, only a statusword read from a drive that breaks the profile reads so.
    Unknown,
};

struct StatePattern {
    std::uint16_t mask;
    std::uint16_t value;
    DeviceState state;
    const char* name;
};

inline constexpr StatePattern kStatePatterns[] = {
    {0x004F, 0x0000, DeviceState::NotReadyToSwitchOn, "Not Ready to Switch On"},
    {0x004F, 0x0040, DeviceState::SwitchOnDisabled, "Switch On Disabled"},
    {0x006F, 0x0021, DeviceState::ReadyToSwitchOn, "Ready to Switch On"},
    {0x006F, 0x0023, DeviceState::SwitchedOn, "Switched On"},
    {0x006F, 0x0027, DeviceState::OperationEnabled, "Operation Enabled"},
    {0x006F, 0x0007, DeviceState::QuickStopActive, "Quick Stop Active"},
    {0x004F, 0x000F, DeviceState::FaultReactionActive, "Fault Reaction Active"},
    {0x004F, 0x0008, DeviceState::Fault, "Fault"},
};

constexpr DeviceState decode_state(std::uint16_t statusword)
{
    for (const StatePattern& pattern : kStatePatterns) {
        if ((statusword & pattern.mask) == pattern.value) {
            return pattern.state;
        }
    }
    return DeviceState::Unknown;
}

// The state's bits as its pattern gives them (those outside the mask clear); 0 for Unknown.
constexpr std::uint16_t state_pattern_bits(DeviceState state)
{
    for (const StatePattern& pattern : kStatePatterns) {
        if (pattern.state == state) {
            return pattern.value;
        }
    }
    return 0;
}

constexpr const char* device_state_name(DeviceState state)
{
    for (const StatePattern& pattern : kStatePatterns) {
        if (pattern.state == state) {
            return pattern.name;
        }
    }
    return "no CiA 402 state";
}

}  // namespace zephrel::cia402
