// An in-process CAN bus: any number of endpoints, every frame delivered in bus order to every
// other endpoint with the time it occupied the bus, and the bus time accounted from the bit
// rate and the CAN 2.0A frame format, so that bus load can be reported.
//
// Bus order is the order in which send() calls returned (the bus does not model arbitration
// between endpoints). A frame's time stamp is the end of its time on the bus: it starts when it
// is sent or, while the bus is still busy with earlier frames, when they have passed. Frames are
// delivered on the bus's own thread as soon as they are sent; delivery is not slowed down to the
// bit rate, so the time stamps may run ahead of the clock while the bus is overloaded.
#pragma once

#include "canopen/can/can_transport.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace zephrel::canopen::can {

struct BusStatistics {
    std::uint64_t frames = 0;
    std::uint64_t busy_time_us = 0;  // sum of the frames' times on the bus
    std::uint64_t elapsed_us = 0;    // since the bus was created

    // Share of the elapsed time that the bus was busy (0 before any time has passed).
    double load() const
    {
        return elapsed_us == 0 ? 0.0 : static_cast<double>(busy_time_us) / static_cast<double>(elapsed_us);
    }
};

class VirtualCanBus {
public:
    // Microseconds on a monotonic clock; called from the threads that send.
    using Clock = std::function<std::uint64_t()>;

    // A bus at `bit_rate` bits per second (0 selects 1 Mbit/s), stamping frames on the steady
    // clock counted from the bus's creation.
    explicit VirtualCanBus(std::uint32_t bit_rate = 1000000);
    // The same on a clock of the caller's, e.g. a test's manual clock.
    VirtualCanBus(std::uint32_t bit_rate, Clock clock);
    // Frames already sent are still delivered; endpoints that outlive the bus answer Closed.
    // Not from inside a receiver.
    ~VirtualCanBus();
    VirtualCanBus(const VirtualCanBus&) = delete;
    VirtualCanBus& operator=(const VirtualCanBus&) = delete;

    // A new endpoint on the bus; it stays attached until destroyed. Its send() answers Ok,
    // InvalidFrame (nothing sent), SendFailed (more than kMaxPendingFrames frames wait for
    // delivery, e.g. behind a receiver that blocks) or Closed (the bus is gone). Destroying an
    // endpoint waits until a call of its receiver that is under way has returned, so no call
    // follows; inside a receiver it does not wait.
    std::unique_ptr<CanTransport> attach();

    BusStatistics statistics() const;

    // Time on the bus of a data frame with `length` data bytes at this bus's bit rate,
    // stuff bits included (worst case), rounded up to whole microseconds.
    std::uint32_t frame_time_us(std::uint8_t length) const;

    std::uint32_t bit_rate() const;

    // Returns when the bus is quiet: every frame sent so far, answers sent by receivers
    // included, has been handed to its receivers. Inside a receiver it returns at once; while
    // receivers answer each other without end it does not return.
    void wait_until_idle() const;

    static constexpr std::size_t kMaxPendingFrames = 4096;

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace zephrel::canopen::can
