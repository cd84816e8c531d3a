// A CAN transport on a Linux SocketCAN interface (can0, vcan0, ...) through a raw CAN socket.
// Only CAN 2.0A data frames are handed to the receiver; extended, remote and error frames on
// the interface are left out. Frames that this socket sends reach the other sockets of the
// host (the kernel's loopback) but not this one's receiver, as on the virtual bus.
#pragma once

#include "canopen/can/can_transport.h"

#include <memory>
#include <string>

namespace zephrel::canopen::can {

class SocketCanTransport final : public CanTransport {
public:
    struct Opened {
        // Ok, or NoInterface: the name is empty or longer than an interface name can be,
        // no interface has it, or the kernel offers no CAN sockets or refuses the binding.
        TransportResult result = TransportResult::NoInterface;
        int error = 0;  // errno of the failing step, 0 when the name itself was refused
        std::unique_ptr<SocketCanTransport> transport;  // set when result is Ok
    };

    // Opens a raw CAN socket on the interface and starts its receive thread. Never throws.
    static Opened open(const std::string& interface_name);

    // Stops the receive thread; a receiver call under way has returned when it ends, except
    // when destroyed inside the receiver, which the thread then finishes by itself.
    ~SocketCanTransport() override;
    SocketCanTransport(const SocketCanTransport&) = delete;
    SocketCanTransport& operator=(const SocketCanTransport&) = delete;

    // Ok; InvalidFrame (nothing sent); SendFailed when the kernel does not take the frame at
    // once (transmit queue full, interface down, controller bus-off: last_error() tells which);
    // Closed after close(). Never blocks.
    TransportResult send(const CanFrame& frame) override;
    void set_receiver(Receiver receiver) override;
    // The real-time clock, on which the kernel stamps received frames.
    std::uint64_t now_us() const override;

    // Closes the socket: sending answers Closed and no frame is received any more.
    void close();

    const std::string& interface_name() const;
    // errno of the last failed send, 0 before any.
    int last_error() const;

private:
    struct Core;
    explicit SocketCanTransport(std::shared_ptr<Core> core);
    std::shared_ptr<Core> core_;
};

}  // namespace zephrel::canopen::can
