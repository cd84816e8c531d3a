#include "canopen/can/socket_can_transport.h"

#include <linux/can.h>
#include <linux/can/raw.h>
#include <net/if.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

namespace zephrel::canopen::can {
namespace {

std::uint64_t realtime_now_us()
{
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                          std::chrono::system_clock::now().time_since_epoch())
                                          .count());
}

// After a receive error that may persist (interface down or gone), wait this long before the
// next attempt instead of spinning on it.
constexpr int kReceiveRetryMs = 10;

}  // namespace

struct SocketCanTransport::Core {
    int socket = -1;
    int wake = -1;  // eventfd that tells the receive thread to stop
    std::string interface_name;
    std::atomic<bool> closed{false};
    std::atomic<int> last_error{0};
    std::mutex mutex;
    std::shared_ptr<const Receiver> receiver;
    std::thread thread;

    ~Core()
    {
        if (socket >= 0) {
            ::close(socket);
        }
        if (wake >= 0) {
            ::close(wake);
        }
    }

    // Waits for the stop signal; true when it came.
    bool wait_for_stop(int timeout_ms) const
    {
        pollfd stop{wake, POLLIN, 0};
        return ::poll(&stop, 1, timeout_ms) > 0;
    }

    void deliver(const CanFrame& frame)
    {
        std::shared_ptr<const Receiver> current;
        {
            const std::lock_guard<std::mutex> lock(mutex);
            current = receiver;
        }
        if (current && *current) {
            try {
                (*current)(frame);
            } catch (...) {
                // A receiver's failure loses it this frame, not the ones after it.
            }
        }
    }

    void receive_loop()
    {
        pollfd fds[2] = {{socket, POLLIN, 0}, {wake, POLLIN, 0}};
        while (!closed.load()) {
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return;
            }
            if (fds[1].revents != 0) {
                return;
            }
            can_frame raw{};
            iovec buffer{&raw, sizeof raw};
            alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timeval))];
            msghdr message{};
            message.msg_iov = &buffer;
            message.msg_iovlen = 1;
            message.msg_control = control;
            message.msg_controllen = sizeof control;
            const ssize_t received = ::recvmsg(socket, &message, MSG_DONTWAIT);
            if (received < 0) {
                if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR && wait_for_stop(kReceiveRetryMs)) {
                    return;
                }
                continue;
            }
            if (static_cast<std::size_t>(received) < sizeof raw ||
                (raw.can_id & (CAN_EFF_FLAG | CAN_RTR_FLAG | CAN_ERR_FLAG)) != 0) {
                continue;
            }
            CanFrame frame;
            frame.id = static_cast<std::uint16_t>(raw.can_id & CAN_SFF_MASK);
            frame.length = raw.can_dlc > 8 ? 8 : raw.can_dlc;
            std::memcpy(frame.data.data(), raw.data, frame.length);
            frame.time_us = 0;
            for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c)) {
                if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMP) {
                    timeval stamp{};
                    std::memcpy(&stamp, CMSG_DATA(c), sizeof stamp);
                    frame.time_us = static_cast<std::uint64_t>(stamp.tv_sec) * 1000000u +
                                    static_cast<std::uint64_t>(stamp.tv_usec);
                }
            }
            if (frame.time_us == 0) {
                frame.time_us = realtime_now_us();
            }
            deliver(frame);
        }
    }

    void stop()
    {
        if (closed.exchange(true)) {
            return;
        }
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(wake, &one, sizeof one);
        if (thread.joinable()) {
            if (std::this_thread::get_id() == thread.get_id()) {
                // Inside the receiver: the loop sees the stop signal when the receiver returns.
                thread.detach();
            } else {
                thread.join();
            }
        }
    }
};

SocketCanTransport::Opened SocketCanTransport::open(const std::string& interface_name)
{
    Opened opened;
    // An empty name would bind to every interface at once, and a longer one cannot exist.
    if (interface_name.empty() || interface_name.size() >= IFNAMSIZ) {
        return opened;
    }
    auto core = std::make_shared<Core>();
    core->interface_name = interface_name;
    core->socket = ::socket(PF_CAN, SOCK_RAW | SOCK_CLOEXEC, CAN_RAW);
    if (core->socket < 0) {
        opened.error = errno;
        return opened;
    }
    const unsigned index = ::if_nametoindex(interface_name.c_str());
    if (index == 0) {
        opened.error = errno;
        return opened;
    }
    // Only CAN 2.0A data frames: no extended and no remote frames (error frames are off by
    // default).
    const can_filter data_frames{0, CAN_EFF_FLAG | CAN_RTR_FLAG};
    const int on = 1;
    sockaddr_can address{};
    address.can_family = AF_CAN;
    address.can_ifindex = static_cast<int>(index);
    if (::setsockopt(core->socket, SOL_CAN_RAW, CAN_RAW_FILTER, &data_frames, sizeof data_frames) != 0 ||
        ::setsockopt(core->socket, SOL_SOCKET, SO_TIMESTAMP, &on, sizeof on) != 0 ||
        ::bind(core->socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        opened.error = errno;
        return opened;
    }
    core->wake = ::eventfd(0, EFD_CLOEXEC);
    if (core->wake < 0) {
        opened.error = errno;
        return opened;
    }
    try {
        core->thread = std::thread([core] { core->receive_loop(); });
    } catch (const std::system_error& e) {
        opened.error = e.code().value();
        return opened;
    }
    opened.result = TransportResult::Ok;
    opened.transport.reset(new SocketCanTransport(std::move(core)));
    return opened;
}

SocketCanTransport::SocketCanTransport(std::shared_ptr<Core> core) : core_(std::move(core))
{
}

SocketCanTransport::~SocketCanTransport()
{
    core_->stop();
}

TransportResult SocketCanTransport::send(const CanFrame& frame)
{
    if (!is_valid_frame(frame)) {
        return TransportResult::InvalidFrame;
    }
    if (core_->closed.load()) {
        return TransportResult::Closed;
    }
    can_frame raw{};
    raw.can_id = frame.id;
    raw.can_dlc = frame.length;
    std::memcpy(raw.data, frame.data.data(), frame.length);
    const ssize_t sent = ::send(core_->socket, &raw, sizeof raw, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (sent != static_cast<ssize_t>(sizeof raw)) {
        core_->last_error.store(sent < 0 ? errno : EIO);
        return TransportResult::SendFailed;
    }
    return TransportResult::Ok;
}

void SocketCanTransport::set_receiver(Receiver receiver)
{
    auto shared = std::make_shared<const Receiver>(std::move(receiver));
    const std::lock_guard<std::mutex> lock(core_->mutex);
    core_->receiver = std::move(shared);
}

std::uint64_t SocketCanTransport::now_us() const
{
    return realtime_now_us();
}

void SocketCanTransport::close()
{
    core_->stop();
}

const std::string& SocketCanTransport::interface_name() const
{
    return core_->interface_name;
}

int SocketCanTransport::last_error() const
{
    return core_->last_error.load();
}

}  // namespace zephrel::canopen::can
