// SocketCAN exists on Linux only; elsewhere every interface is missing.
#include "canopen/can/socket_can_transport.h"

namespace zephrel::canopen::can {

struct SocketCanTransport::Core {
    std::string interface_name;
};

SocketCanTransport::Opened SocketCanTransport::open(const std::string&)
{
    return Opened{};
}

SocketCanTransport::SocketCanTransport(std::shared_ptr<Core> core) : core_(std::move(core))
{
}

SocketCanTransport::~SocketCanTransport() = default;

TransportResult SocketCanTransport::send(const CanFrame&)
{
    return TransportResult::Closed;
}

void SocketCanTransport::set_receiver(Receiver)
{
}

std::uint64_t SocketCanTransport::now_us() const
{
    return CanTransport::now_us();
}

void SocketCanTransport::close()
{
}

const std::string& SocketCanTransport::interface_name() const
{
    return core_->interface_name;
}

int SocketCanTransport::last_error() const
{
    return 0;
}

}  // namespace zephrel::canopen::can
