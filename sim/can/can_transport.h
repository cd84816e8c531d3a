// Where CAN frames go: an in-process virtual bus or a SocketCAN interface. A node of the
// simulated network (the master or a simulated slave) owns one transport endpoint.
#pragma once

#include "can/can_frame.h"

#include <cstdint>
#include <functional>

namespace zephrel::sim::can {

// Results of the transport operations.
enum class TransportResult : std::uint8_t {
    Ok = 0,
    NoInterface,   // the named interface does not exist or cannot be opened
    SendFailed,    // the frame could not be queued for sending
    Closed,        // the endpoint was closed
};

class CanTransport {
public:
    using Receiver = std::function<void(const CanFrame&)>;

    virtual ~CanTransport() = default;

    // Sends a frame to every other endpoint on the bus.
    virtual TransportResult send(const CanFrame& frame) = 0;

    // Frames from other endpoints are handed to the receiver, in bus order, on a thread of the
    // transport. Set before the first frame arrives.
    virtual void set_receiver(Receiver receiver) = 0;
};

}  // namespace zephrel::sim::can
