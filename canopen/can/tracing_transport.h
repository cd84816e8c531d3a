// Traces of the frames that pass a transport.
//
// TracingTransport wraps the transport of one node (the master, say) and writes each frame it
// sends and each frame it receives to a trace, on the transport's one clock. A received frame
// (and a controller's error frame) is traced with its own time stamp before the receiver sees
// it. A sent frame is traced when it has been on the bus, with the moment it ended there, where
// the transport hands its sent frames back (set_sent_receiver: the virtual bus does), so that the
// trace holds the frames in the order and at the times the wire carried them, and a frame that
// never reached the bus is not in it; elsewhere (SocketCAN) a sent frame is traced when the
// transport has taken it, with the time stamp the transport gives it (send_stamped), sending and
// its trace line under one lock, so that an answer to a frame cannot be traced ahead of it.
//
// trace_everything_heard makes a listening endpoint into a bus monitor, like candump: on the
// virtual bus an endpoint that never sends hears every frame of the others once, with its bus
// time stamp; on SocketCAN a second socket on the interface hears what the host's sockets
// send as well.
#pragma once

#include "canopen/can/can_transport.h"
#include "canopen/can/frame_trace.h"

#include <memory>
#include <mutex>
#include <string>

namespace zephrel::canopen::can {

class TracingTransport final : public CanTransport {
public:
    // `inner` and `trace` must not be null.
    TracingTransport(std::unique_ptr<CanTransport> inner, std::shared_ptr<FrameTrace> trace,
                     std::string interface_name);
    // Destroys the inner transport first, so no frame is traced afterwards (nor are the frames
    // it still had to send).
    ~TracingTransport() override;

    // The inner transport's answer; only a frame it took is traced (see above for when).
    TransportResult send(const CanFrame& frame) override;
    TransportResult send_stamped(const CanFrame& frame, std::uint64_t& time_us) override;
    void set_receiver(Receiver receiver) override;
    // Error frames are traced as they come, like received frames.
    void set_error_receiver(ErrorReceiver receiver) override;
    // The trace holds what the inner transport lets through.
    void set_filters(const std::vector<CanFilter>& filters) override;
    std::uint64_t now_us() const override;

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
    std::unique_ptr<CanTransport> inner_;
    bool traced_off_the_bus_ = false;  // the inner transport hands its sent frames back
};

// Writes every frame that `listener` receives to the trace; replaces its receiver.
void trace_everything_heard(CanTransport& listener, std::shared_ptr<FrameTrace> trace,
                            std::string interface_name);

}  // namespace zephrel::canopen::can
