// A node's transmit PDOs in the operational state: a synchronous PDO of type n (1 to 240)
// goes out at every n-th SYNC, one of type 0 at the SYNC after the application signalled an
// event; an event-driven one (254, 255) when its event timer runs out or the application
// signals an event, never sooner after the previous one than its inhibit time, and once when
// the node enters operational.
#pragma once

#include "canopen/can/can_frame.h"
#include "canopen/od/object_dictionary.h"
#include "canopen/slave/slave_time.h"

#include <cstdint>
#include <vector>

namespace zephrel::canopen {

class TransmitPdos {
public:
    TransmitPdos(ObjectDictionary& dictionary, std::uint16_t count);

    // Entering the operational state: SYNC counts and timers start from `now`, and every
    // event-driven PDO goes out once, so that the master has the node's values from the start
    // (a synchronous one goes at its SYNC).
    void start(SlaveTime now, std::vector<can::CanFrame>& out);
    // Leaving it: nothing more is sent.
    void stop();
    // PDO `number`'s objects were written: its counters and timers start again.
    void restart(std::uint16_t number, SlaveTime now);

    void on_sync(SlaveTime now, std::vector<can::CanFrame>& out);
    void process(SlaveTime now, std::vector<can::CanFrame>& out);
    // The application's event for PDO `number`; false when the PDO does not exist.
    bool signal_event(std::uint16_t number, SlaveTime now, std::vector<can::CanFrame>& out);

    std::uint16_t count() const { return static_cast<std::uint16_t>(timers_.size()); }

private:
    struct Timers {
        std::uint8_t syncs = 0;     // SYNCs since the last transmission
        SlaveTime timer_start{};    // the event timer runs from here
        SlaveTime inhibit_end{};    // no event-driven transmission before this
        bool event_pending = false;
    };

    void send(std::uint16_t number, SlaveTime now, std::vector<can::CanFrame>& out);

    ObjectDictionary& dictionary_;
    std::vector<Timers> timers_;
    bool running_ = false;
};

}  // namespace zephrel::canopen
