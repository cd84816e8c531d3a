// The wire end of a socket pair that stands in for a SocketCAN interface: the transport adopts
// the other end; a test writes here what the interface would deliver (data and error frames,
// each a struct can_frame) and reads what the transport sent.
#pragma once

#include "canopen/can/socket_can_transport.h"

#include <linux/can.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>

namespace zephrel::canopen::can::testing {

class SocketPairWire {
public:
    // The transport on the pair's other end, sending through `send_call` (null: ::send); null
    // with the reason in `opened` if it failed.
    explicit SocketPairWire(SocketCanOptions options = {},
                            SocketCanTransport::SendCall send_call = nullptr)
    {
        int ends[2] = {-1, -1};
        if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) {
            return;
        }
        wire_ = ends[0];
        opened = SocketCanTransport::adopt(ends[1], "can0", options, send_call);
    }
    ~SocketPairWire()
    {
        opened.transport.reset();
        if (wire_ >= 0) {
            ::close(wire_);
        }
    }
    SocketPairWire(const SocketPairWire&) = delete;
    SocketPairWire& operator=(const SocketPairWire&) = delete;

    SocketCanTransport::Opened opened;
    SocketCanTransport& transport() { return *opened.transport; }
    std::unique_ptr<SocketCanTransport> take_transport() { return std::move(opened.transport); }

    // What the interface delivers: a frame with the raw identifier (flags included).
    bool deliver(std::uint32_t can_id, std::initializer_list<std::uint8_t> data) const
    {
        can_frame raw{};
        raw.can_id = can_id;
        raw.can_dlc = static_cast<std::uint8_t>(data.size());
        std::copy(data.begin(), data.end(), raw.data);
        return ::send(wire_, &raw, sizeof raw, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof raw);
    }
    bool deliver_error(std::uint32_t classes, std::initializer_list<std::uint8_t> data) const
    {
        return deliver(CAN_ERR_FLAG | classes, data);
    }

    // The next record the transport sent, waiting at most `timeout_ms` for it.
    std::optional<can_frame> next_sent(int timeout_ms = 1000) const
    {
        pollfd readable{wire_, POLLIN, 0};
        if (::poll(&readable, 1, timeout_ms) <= 0) {
            return std::nullopt;
        }
        can_frame raw{};
        if (::recv(wire_, &raw, sizeof raw, 0) != static_cast<ssize_t>(sizeof raw)) {
            return std::nullopt;
        }
        return raw;
    }

private:
    int wire_ = -1;
};

}  // namespace zephrel::canopen::can::testing
