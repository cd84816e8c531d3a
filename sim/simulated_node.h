// What stands at a node-ID of a board's virtual bus: a simulated CiA 402 servo drive of a drive
// type (cia402/cia402_drive.h), or the generic placeholder node (generic_node.h).
#pragma once

#include "canopen/can/can_transport.h"
#include "canopen/slave/slave_node.h"
#include "sim/cia402/cia402_drive.h"

#include <cstdint>
#include <memory>

namespace zephrel::sim {

class SimulatedNode {
public:
    // The kind of the generic placeholder node; a drive's kind is its drive type, or
    // cia402::kAnyDriveType.
    static constexpr std::uint16_t kGeneric = 0xFFFF;
    // The kind of a node-ID where nothing stands: no node is created for it.
    static constexpr std::uint16_t kNone = 0xFFFD;

    // `kind`: a drive type 0 to 4, cia402::kAnyDriveType, kGeneric or kNone.
    static bool valid_kind(std::uint16_t kind);
    // A powered-off node, or null for kNone, an invalid kind or node-ID.
    static std::unique_ptr<SimulatedNode> create(std::unique_ptr<canopen::can::CanTransport> transport,
                                                 std::uint8_t node_id, std::uint16_t kind);

    canopen::SlaveNode& slave();
    // Null for the generic node.
    cia402::Cia402Drive* drive() { return drive_.get(); }

private:
    SimulatedNode() = default;

    std::unique_ptr<cia402::Cia402Drive> drive_;
    std::unique_ptr<canopen::SlaveNode> generic_;
};

}  // namespace zephrel::sim
