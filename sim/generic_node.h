// The simulated node that stands at a node-ID the master adds on the virtual network: a CiA 301
// slave with an open dictionary (it keeps whatever it is sent) and the objects a freshly powered
// drive answers for, so that the library's reads and PDO mappings succeed without any set-up.
#pragma once

#include "canopen/can/can_transport.h"
#include "canopen/slave/slave_node.h"

#include <cstdint>
#include <memory>

namespace zephrel::sim {

std::unique_ptr<canopen::SlaveNode> make_generic_node(std::unique_ptr<canopen::can::CanTransport> transport,
                                                      std::uint8_t node_id);

}  // namespace zephrel::sim
