// The one place where a board's interface name chooses the transport the master engine runs on:
// a table with a line per scheme ("slcan:", ..., and the plain name of a SocketCAN interface),
// and the simulated network for "sim" (or "virtual").
#pragma once

#include "canopen/can/can_transport.h"
#include "masters/network_settings.h"
#include "sim/simulated_network.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace zephrel::masters {

// What a transport could not send at once or at all.
struct TransportSendStatistics {
    std::uint64_t queue_full = 0;  // sends that found the adapter's or interface's queue full
    std::uint64_t not_sent = 0;    // frames given up
};

struct BoardTransport {
    // The master's transport; null when the interface cannot be opened (`reason` says why, in
    // a few words, for "<interface>: <reason>").
    std::unique_ptr<canopen::can::CanTransport> transport;
    std::string reason;
    // The simulated network the master talks to, for "sim" and its ways of being reached.
    std::unique_ptr<sim::SimulatedNetwork> simulated;
    // What stands between the master and the simulated network (the simulated adapter): it
    // goes after the master's transport and before the network.
    std::shared_ptr<void> between;
    // The transport's send statistics, where it keeps them; it lives as long as the transport.
    std::function<TransportSendStatistics()> send_statistics;
};

// Opens the transport the interface name chooses, at the settings' bit rate.
BoardTransport open_board_transport(const std::string& interface_name, const NetworkSettings& settings);

}  // namespace zephrel::masters
