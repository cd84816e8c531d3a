// A node's heartbeat producer: every producer heartbeat time (0x1017, ms; 0 = off) the node
// sends its NMT state on 0x700 + node-ID. The boot-up message counts as the first heartbeat.
#pragma once

#include "canopen/can/can_frame.h"
#include "canopen/od/object_dictionary.h"
#include "canopen/protocol/communication_objects.h"
#include "canopen/protocol/nmt.h"
#include "canopen/slave/slave_time.h"

#include <cstdint>
#include <optional>

namespace zephrel::canopen {

constexpr std::uint16_t kHeartbeatTimeIndex = kProducerHeartbeatObject;

class HeartbeatProducer {
public:
    HeartbeatProducer(ObjectDictionary& dictionary, std::uint8_t node_id,
                      std::uint16_t producer_time_ms);

    // The period starts again from `now` (boot-up, a new producer time).
    void restart(SlaveTime now) { period_start_ = now; }

    // The heartbeat when one is due at `now`.
    std::optional<can::CanFrame> process(SlaveTime now, NmtState state);

    // A silenced producer sends nothing, as if the node's heartbeat had stopped.
    void set_silenced(bool silenced) { silenced_ = silenced; }

private:
    ObjectDictionary& dictionary_;
    std::uint8_t node_id_;
    SlaveTime period_start_{};
    bool silenced_ = false;
};

}  // namespace zephrel::canopen
