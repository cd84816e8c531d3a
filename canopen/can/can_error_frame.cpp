#include "canopen/can/can_error_frame.h"

#include <cstdio>

namespace zephrel::canopen::can {

const char* to_string(BusState state)
{
    switch (state) {
    case BusState::ErrorActive: return "error active";
    case BusState::ErrorWarning: return "error warning";
    case BusState::ErrorPassive: return "error passive";
    case BusState::BusOff: return "bus-off";
    }
    return "unknown";
}

BusState next_bus_state(BusState before, const CanErrorFrame& frame)
{
    if (frame.has(error_class::kBusOff)) {
        return BusState::BusOff;
    }
    if (frame.has(error_class::kRestarted)) {
        return BusState::ErrorActive;
    }
    if (!frame.has(error_class::kController)) {
        return before;
    }
    // A controller that reports its counters again is back on the bus, also when its driver
    // recovered from bus-off by itself without a restart frame.
    const std::uint8_t status = frame.data[1];
    using namespace controller_status;
    if ((status & (kRxPassive | kTxPassive)) != 0) {
        return BusState::ErrorPassive;
    }
    if ((status & (kRxWarning | kTxWarning)) != 0) {
        return BusState::ErrorWarning;
    }
    if ((status & kActive) != 0) {
        return BusState::ErrorActive;
    }
    return before;  // an overflow alone says nothing about the state
}

BusState next_bus_state_after_frame(BusState before)
{
    return before == BusState::BusOff ? BusState::ErrorActive : before;
}

std::string format_error_frame_token(const CanErrorFrame& frame)
{
    char token[8 + 1 + 16 + 1];
    std::snprintf(token, sizeof token, "%08X#%02X%02X%02X%02X%02X%02X%02X%02X",
                  static_cast<unsigned>(kErrorFrameFlag | (frame.classes & error_class::kAll)),
                  frame.data[0], frame.data[1], frame.data[2], frame.data[3], frame.data[4],
                  frame.data[5], frame.data[6], frame.data[7]);
    return token;
}

}  // namespace zephrel::canopen::can
