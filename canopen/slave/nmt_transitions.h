// What each NMT command does to a slave node. Every command is obeyed in every state but
// initialising; a reset passes through initialising and the boot-up message to
// pre-operational.
#pragma once

#include "canopen/protocol/nmt.h"

#include <cstdint>
#include <optional>

namespace zephrel::canopen {

// Which objects take their power-on values when a node (re)starts.
enum class NmtReset : std::uint8_t {
    None,
    PowerOn,        // every object
    Application,    // reset node: 0x1000 to 0x9FFF
    Communication,  // reset communication: 0x1000 to 0x1FFF
};

struct NmtTransition {
    NmtCommand command;
    NmtState target;
    NmtReset reset;
};

constexpr NmtTransition kNmtTransitions[] = {
    {NmtCommand::Start, NmtState::Operational, NmtReset::None},
    {NmtCommand::Stop, NmtState::Stopped, NmtReset::None},
    {NmtCommand::EnterPreOperational, NmtState::PreOperational, NmtReset::None},
    {NmtCommand::ResetNode, NmtState::PreOperational, NmtReset::Application},
    {NmtCommand::ResetCommunication, NmtState::PreOperational, NmtReset::Communication},
};

constexpr std::optional<NmtTransition> nmt_transition(std::uint8_t command)
{
    for (const NmtTransition& transition : kNmtTransitions) {
        if (static_cast<std::uint8_t>(transition.command) == command) {
            return transition;
        }
    }
    return std::nullopt;
}

// The index range whose objects a reset restores.
struct ResetRange {
    std::uint16_t first;
    std::uint16_t last;
};

constexpr ResetRange reset_range(NmtReset reset)
{
    switch (reset) {
    case NmtReset::PowerOn: return {0x0000, 0xFFFF};
    case NmtReset::Application: return {0x1000, 0x9FFF};
    case NmtReset::Communication: return {0x1000, 0x1FFF};
    case NmtReset::None: break;
    }
    return {0x0001, 0x0000};
}

}  // namespace zephrel::canopen
