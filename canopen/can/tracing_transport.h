// Traces of the frames that pass a transport.
//
// TracingTransport wraps the transport of one node (the master, say) and writes each frame it
// sends and each frame it receives to a trace: a sent frame when the transport has taken it,
// with the time stamp the transport gives it (send_stamped: the moment the transport took it),
// a received frame with its own time stamp (on the virtual bus the end of its time on the bus),
// before the receiver sees it; both on the transport's one clock. Sending and its trace line happen under one lock, so an answer to a
// frame cannot be traced ahead of the frame.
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
    // Destroys the inner transport first, so no frame is traced afterwards.
    ~TracingTransport() override;

    // The inner transport's answer; only a frame it took is traced.
    TransportResult send(const CanFrame& frame) override;
    TransportResult send_stamped(const CanFrame& frame, std::uint64_t& time_us) override;
    void set_receiver(Receiver receiver) override;
    // The trace holds what the inner transport lets through.
    void set_filters(const std::vector<CanFilter>& filters) override;
    std::uint64_t now_us() const override;

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
    std::unique_ptr<CanTransport> inner_;
};

// Writes every frame that `listener` receives to the trace; replaces its receiver.
void trace_everything_heard(CanTransport& listener, std::shared_ptr<FrameTrace> trace,
                            std::string interface_name);

}  // namespace zephrel::canopen::can
