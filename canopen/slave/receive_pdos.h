// A node's receive PDOs in the operational state: data of an event-driven PDO (type 254, 255)
// go into the mapped objects at once, data of a synchronous one (0 to 240) at the next SYNC.
#pragma once

#include "canopen/can/can_frame.h"
#include "canopen/od/object_dictionary.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace zephrel::canopen {

class ReceivePdos {
public:
    ReceivePdos(ObjectDictionary& dictionary, std::uint16_t count);

    enum class Outcome : std::uint8_t {
        NotAPdo,   // no active receive PDO has the frame's COB-ID
        Applied,
        Pending,   // kept for the next SYNC
        TooShort,  // fewer data bytes than mapped: not processed
        TooLong,   // more data bytes than mapped: the mapped ones processed
    };
    Outcome on_frame(const can::CanFrame& frame);

    void on_sync();

    // Drops the data waiting for a SYNC (leaving the operational state, reset).
    void clear();

    std::uint16_t count() const { return static_cast<std::uint16_t>(pending_.size()); }

private:
    ObjectDictionary& dictionary_;
    std::vector<std::optional<Bytes>> pending_;  // per PDO: the newest data before the SYNC
};

}  // namespace zephrel::canopen
