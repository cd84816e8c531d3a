// The state of the master's CAN controller, as its error frames tell it: counted for the
// readout, and each change of state raised as the master's own emergency event (node 0) with
// the CiA 301 communication error codes, so that an application hears of a bus-off, of error
// passive and of the controller's return without polling.
#pragma once

#include "canopen/can/can_error_frame.h"
#include "canopen/master/master_events.h"

#include <atomic>
#include <cstdint>
#include <mutex>

namespace zephrel::canopen::master {

struct BusStatus {
    can::BusState state = can::BusState::ErrorActive;
    std::uint8_t tx_errors = 0;  // the controller's error counters, as last reported
    std::uint8_t rx_errors = 0;
    std::uint64_t error_frames = 0;
    std::uint64_t bus_off = 0;        // times the controller went bus-off
    std::uint64_t error_passive = 0;  // times it entered error passive
    std::uint64_t restarts = 0;       // times it came back from bus-off
    std::uint64_t lost_arbitration = 0;
    std::uint64_t tx_timeouts = 0;
    std::uint64_t no_ack = 0;         // frames that no node acknowledged
    std::uint64_t rx_overflows = 0;   // reports of received frames lost
};

class BusMonitor {
public:
    explicit BusMonitor(EventSink& events) : events_(events) {}

    // On the transport's receive thread.
    void on_error_frame(const can::CanErrorFrame& frame);
    // A data frame arrived: the controller is on the bus.
    void on_frame();

    BusStatus status() const;

private:
    void raise(std::uint16_t code, const BusStatus& status);

    EventSink& events_;
    std::atomic<bool> bus_off_{false};  // whether on_frame has anything to do
    mutable std::mutex mutex_;
    BusStatus status_;
};

}  // namespace zephrel::canopen::master
