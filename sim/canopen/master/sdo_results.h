// How an SDO transfer ended, and the simulated master's result code for each ending.
#pragma once

#include <cstdint>

namespace zephrel::sim::canopen::master {

// CiA 301 abort codes that the client itself sends.
constexpr std::uint32_t kAbortToggleBit = 0x05030000;
constexpr std::uint32_t kAbortTimedOut = 0x05040000;
constexpr std::uint32_t kAbortUnknownCommand = 0x05040001;

struct SdoOutcome {
    std::uint16_t result = 0;      // a SIM_ result code of sim_master.h
    std::uint32_t abort_code = 0;  // the abort code sent or received, 0 when none
};

// The result code for a transfer the node aborted with `abort_code`.
std::uint16_t result_for_abort(std::uint32_t abort_code);

}  // namespace zephrel::sim::canopen::master
