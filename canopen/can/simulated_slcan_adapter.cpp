#include "canopen/can/simulated_slcan_adapter.h"

#include "canopen/can/slcan_protocol.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace zephrel::canopen::can {

namespace {

// What V and N answer: hardware 1.0, software 1.3; a serial number of four characters.
constexpr const char* kVersion = "V1013";
constexpr const char* kSerialNumber = "NZSIM";

}  // namespace

struct SimulatedSlcanAdapter::Core {
    int master = -1;
    // The adapter holds the pty's other end open itself: while no host has it open, the master
    // end would report a hang-up, and the line discipline is put in raw mode once here, so
    // that it never echoes what the adapter writes back to it.
    int held_slave = -1;
    int wake[2] = {-1, -1};
    std::string path;
    std::unique_ptr<CanTransport> bus;
    std::thread thread;

    std::mutex write_mutex;  // a line written whole; the ends closed
    std::atomic<bool> open{false};
    std::atomic<bool> silent{false};
    std::atomic<std::uint32_t> refusals{0};
    std::atomic<std::uint8_t> levels{0};
    std::atomic<std::uint8_t> flags{0};  // events since the last F
    std::atomic<std::uint64_t> to_bus{0};
    std::atomic<std::uint64_t> to_host{0};
    std::atomic<std::uint64_t> refused{0};
    std::atomic<std::uint64_t> lost{0};
    std::atomic<bool> stopped{false};
    slcan::LineSplitter splitter;

    ~Core()
    {
        close_ends();
        for (const int fd : wake) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
    }

    void close_ends()
    {
        const std::lock_guard<std::mutex> lock(write_mutex);
        for (int* fd : {&master, &held_slave}) {
            if (*fd >= 0) {
                ::close(*fd);
                *fd = -1;
            }
        }
    }

    // Writes the line whole, or nothing when the host has no room: false then.
    bool write_line(const std::string& text)
    {
        const std::lock_guard<std::mutex> lock(write_mutex);
        if (master < 0) {
            return false;
        }
        const ssize_t written = ::write(master, text.data(), text.size());
        return written == static_cast<ssize_t>(text.size());
    }

    void answer(const std::string& text)
    {
        if (!silent.load()) {
            write_line(text + slcan::kReturn);
        }
    }

    void refuse()
    {
        ++refused;
        if (!silent.load()) {
            write_line(std::string(1, slcan::kBell));
        }
    }

    void on_bus_frame(const CanFrame& frame)
    {
        if (!open.load() || silent.load()) {
            return;
        }
        if (write_line(slcan::format_frame(frame) + slcan::kReturn)) {
            ++to_host;
        } else {
            ++lost;
            flags.fetch_or(slcan::flag::kDataOverrun);
        }
    }

    void on_frame_command(const std::string& line)
    {
        const auto frame = slcan::parse_frame(line);
        // The bus carries CAN 2.0A data frames only.
        if (!open.load() || !frame || frame->extended || frame->remote) {
            refuse();
            return;
        }
        std::uint32_t left = refusals.load();
        while (left > 0 && !refusals.compare_exchange_weak(left, left - 1)) {
        }
        if (left > 0) {
            refuse();
            return;
        }
        CanFrame sent;
        sent.id = static_cast<std::uint16_t>(frame->id);
        sent.length = frame->length;
        sent.data = frame->data;
        // Taken into the transmit queue: answered before it is on the bus, as an adapter does,
        // so that the answer comes before the frames that answer it.
        answer("z");
        if (bus->send(sent) == TransportResult::Ok) {
            ++to_bus;
        }
    }

    void on_command(const std::string& line)
    {
        if (line.empty()) {
            answer("");
            return;
        }
        switch (line.front()) {
        case 't':
        case 'T':
        case 'r':
        case 'R': on_frame_command(line); return;
        case 'S':
            if (line.size() == 2 && !open.load() && slcan::bit_rate_of_code(line[1])) {
                answer("");
            } else {
                refuse();
            }
            return;
        case 'O':
            if (line.size() == 1 && !open.exchange(true)) {
                answer("");
            } else {
                refuse();
            }
            return;
        case 'C':
            open.store(false);
            answer("");
            return;
        case 'Z':
            // Time stamps stay off: a host that asks for them is refused and gets none.
            if (line == "Z0") {
                answer("");
            } else {
                refuse();
            }
            return;
        case 'F': {
            char text[4];
            std::snprintf(text, sizeof text, "F%02X", static_cast<unsigned>(levels.load() | flags.exchange(0)));
            answer(text);
            return;
        }
        case 'V': answer(kVersion); return;
        case 'N': answer(kSerialNumber); return;
        default: refuse(); return;
        }
    }

    void run()
    {
        std::vector<std::string> lines;
        char buffer[1024];
        while (!stopped.load()) {
            pollfd fds[2] = {{master, POLLIN, 0}, {wake[0], POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return;
            }
            if (fds[1].revents != 0 || (fds[0].revents & (POLLNVAL | POLLERR)) != 0) {
                return;
            }
            const ssize_t got = ::read(master, buffer, sizeof buffer);
            if (got <= 0) {
                if (got < 0 && (errno == EAGAIN || errno == EINTR)) {
                    continue;
                }
                return;
            }
            lines.clear();
            splitter.feed(std::string_view(buffer, static_cast<std::size_t>(got)), lines);
            for (const std::string& line : lines) {
                if (line.size() == 1 && line.front() == slcan::kBell) {
                    refuse();  // a host sends no BEL: a garbled command
                } else {
                    on_command(line);
                }
            }
        }
    }

    void stop()
    {
        if (stopped.exchange(true)) {
            return;
        }
        const char one = 1;
        [[maybe_unused]] const ssize_t written = ::write(wake[1], &one, 1);
        if (thread.joinable()) {
            thread.join();
        }
    }
};

SimulatedSlcanAdapter::Started SimulatedSlcanAdapter::start(std::unique_ptr<CanTransport> bus)
{
    Started started;
    auto core = std::make_shared<Core>();
    const auto failed = [&](const char* step) {
        started.reason = std::string(step) + ": " + std::strerror(errno);
        return std::move(started);
    };
    core->master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (core->master < 0) {
        return failed("no pseudo-terminal (posix_openpt)");
    }
    if (::grantpt(core->master) != 0 || ::unlockpt(core->master) != 0) {
        return failed("cannot unlock the pseudo-terminal");
    }
    const char* name = ::ptsname(core->master);
    if (name == nullptr) {
        return failed("the pseudo-terminal has no name");
    }
    core->path = name;
    core->held_slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (core->held_slave < 0) {
        return failed("cannot open the pseudo-terminal");
    }
    termios mode{};
    if (::tcgetattr(core->held_slave, &mode) != 0) {
        return failed("cannot read the pseudo-terminal's mode");
    }
    ::cfmakeraw(&mode);
    if (::tcsetattr(core->held_slave, TCSANOW, &mode) != 0) {
        return failed("cannot set the pseudo-terminal to raw mode");
    }
    if (::fcntl(core->master, F_SETFL, ::fcntl(core->master, F_GETFL) | O_NONBLOCK) != 0 ||
        ::fcntl(core->master, F_SETFD, FD_CLOEXEC) != 0) {
        return failed("cannot set up the pseudo-terminal");
    }
    if (::pipe2(core->wake, O_CLOEXEC) != 0) {
        return failed("no pipe");
    }
    core->bus = std::move(bus);
    Core* raw = core.get();
    core->bus->set_receiver([raw](const CanFrame& frame) { raw->on_bus_frame(frame); });
    try {
        core->thread = std::thread([raw] { raw->run(); });
    } catch (const std::system_error& e) {
        started.reason = std::string("cannot start the adapter's thread: ") + e.what();
        core->bus.reset();
        return started;
    }
    started.adapter.reset(new SimulatedSlcanAdapter(std::move(core)));
    return started;
}

SimulatedSlcanAdapter::SimulatedSlcanAdapter(std::shared_ptr<Core> core) : core_(std::move(core)) {}

SimulatedSlcanAdapter::~SimulatedSlcanAdapter()
{
    core_->stop();
    core_->bus.reset();  // no frame from the bus reaches the adapter after this
    core_->close_ends();
}

const std::string& SimulatedSlcanAdapter::path() const
{
    return core_->path;
}

bool SimulatedSlcanAdapter::channel_open() const
{
    return core_->open.load();
}

void SimulatedSlcanAdapter::refuse_frames(std::uint32_t count)
{
    core_->refusals.store(count);
}

void SimulatedSlcanAdapter::set_silent(bool silent)
{
    core_->silent.store(silent);
}

void SimulatedSlcanAdapter::set_flags(std::uint8_t levels)
{
    core_->levels.store(levels);
}

void SimulatedSlcanAdapter::raise_flags(std::uint8_t events)
{
    core_->flags.fetch_or(events);
}

void SimulatedSlcanAdapter::unplug()
{
    core_->stop();
    core_->open.store(false);
    core_->close_ends();
}

SimulatedSlcanAdapter::Statistics SimulatedSlcanAdapter::statistics() const
{
    return Statistics{core_->to_bus.load(), core_->to_host.load(), core_->refused.load(),
                      core_->lost.load()};
}

}  // namespace zephrel::canopen::can
