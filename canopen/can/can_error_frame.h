// What a CAN controller reports besides frames: SocketCAN's error frames (bus-off, error
// passive, controller restarted, lost arbitration, transmit time-outs, ...), the controller
// state they tell of, and the candump form in which a trace writes them.
//
// The class bits and the controller status bits are those of Linux's <linux/can/error.h>, so
// that a trace line carries the same identifier as candump writes for the frame
// ("20000040#0000000000000000" for a bus-off).
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace zephrel::canopen::can {

// The error classes, or-ed together in an error frame's identifier.
namespace error_class {
constexpr std::uint32_t kTxTimeout = 0x001;       // a frame was not sent in time
constexpr std::uint32_t kLostArbitration = 0x002; // data[0]: the bit where it was lost
constexpr std::uint32_t kController = 0x004;      // data[1]: controller status below
constexpr std::uint32_t kProtocol = 0x008;        // data[2], data[3]: what and where
constexpr std::uint32_t kTransceiver = 0x010;     // data[4]
constexpr std::uint32_t kNoAck = 0x020;           // no node acknowledged a frame sent
constexpr std::uint32_t kBusOff = 0x040;
constexpr std::uint32_t kBusError = 0x080;
constexpr std::uint32_t kRestarted = 0x100;       // the controller is back on the bus
constexpr std::uint32_t kCounters = 0x200;        // data[6], data[7] hold the error counters
constexpr std::uint32_t kAll = 0x1FFFFFFF;
}  // namespace error_class

// data[1] of a controller-class error frame.
namespace controller_status {
constexpr std::uint8_t kRxOverflow = 0x01;  // received frames were lost
constexpr std::uint8_t kTxOverflow = 0x02;
constexpr std::uint8_t kRxWarning = 0x04;   // an error counter passed 96
constexpr std::uint8_t kTxWarning = 0x08;
constexpr std::uint8_t kRxPassive = 0x10;   // an error counter passed 127
constexpr std::uint8_t kTxPassive = 0x20;
constexpr std::uint8_t kActive = 0x40;      // back to error active
}  // namespace controller_status

// How candump marks an error frame's identifier.
constexpr std::uint32_t kErrorFrameFlag = 0x20000000;

struct CanErrorFrame {
    std::uint32_t classes = 0;  // error_class bits
    std::array<std::uint8_t, 8> data{};
    std::uint64_t time_us = 0;  // on the clock of the transport's now_us()

    bool has(std::uint32_t error_class) const { return (classes & error_class) != 0; }
    // The transmit and receive error counters, when the frame carries them.
    std::uint8_t tx_errors() const { return has(error_class::kCounters) ? data[6] : 0; }
    std::uint8_t rx_errors() const { return has(error_class::kCounters) ? data[7] : 0; }
};

// The fault confinement state of the controller (ISO 11898-1).
enum class BusState : std::uint8_t {
    ErrorActive = 0,
    ErrorWarning = 1,
    ErrorPassive = 2,
    BusOff = 3,
};

const char* to_string(BusState state);

// The controller's state after the error frame, which found it in `before`.
BusState next_bus_state(BusState before, const CanErrorFrame& frame);
// The state after a data frame was received: a controller that receives is on the bus, so a
// bus-off is over even where the driver restarted it without a word.
BusState next_bus_state_after_frame(BusState before);

// "20000040#0000000000000000": the error frame as candump writes it, always 8 data bytes.
std::string format_error_frame_token(const CanErrorFrame& frame);

}  // namespace zephrel::canopen::can
