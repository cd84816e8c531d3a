// NMT states as a node reports them in its heartbeat, and the NMT commands of the master
// (frame 0x000: command, node-ID or 0 for all nodes).
#pragma once

#include <cstdint>

namespace zephrel::canopen {

enum class NmtState : std::uint8_t {
    Initialising = 0x00,  // also the boot-up message's data byte
    Stopped = 0x04,
    Operational = 0x05,
    PreOperational = 0x7F,
};

enum class NmtCommand : std::uint8_t {
    Start = 0x01,
    Stop = 0x02,
    EnterPreOperational = 0x80,
    ResetNode = 0x81,
    ResetCommunication = 0x82,
};

}  // namespace zephrel::canopen
