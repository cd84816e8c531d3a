// An in-process CAN bus: any number of endpoints, every frame delivered in bus order to every
// other endpoint with the time it occupied the bus, and the bus time accounted from the bit
// rate and the CAN 2.0A frame format, so that bus load can be reported.
#pragma once

#include "can/can_transport.h"

#include <cstdint>
#include <memory>

namespace zephrel::sim::can {

struct BusStatistics {
    std::uint64_t frames = 0;
    std::uint64_t busy_time_us = 0;  // sum of the frames' times on the bus
    std::uint64_t elapsed_us = 0;    // since the bus was created
};

class VirtualCanBus {
public:
    explicit VirtualCanBus(std::uint32_t bit_rate = 1000000);
    ~VirtualCanBus();
    VirtualCanBus(const VirtualCanBus&) = delete;
    VirtualCanBus& operator=(const VirtualCanBus&) = delete;

    // A new endpoint on the bus; it stays attached until destroyed.
    std::unique_ptr<CanTransport> attach();

    BusStatistics statistics() const;

    // Time on the bus of a data frame with `length` data bytes at this bus's bit rate,
    // stuff bits included (worst case).
    std::uint32_t frame_time_us(std::uint8_t length) const;

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace zephrel::sim::can
