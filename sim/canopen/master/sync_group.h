// The sync group: cycles of receive PDO records that the application queues in batches, sent
// one cycle per period — the cycle's receive PDOs, then SYNC — from the moment it is started.
// A period with nothing queued sends SYNC alone and counts an underrun.
#pragma once

#include "can/can_transport.h"
#include "canopen/master/master_events.h"
#include "canopen/master/sync_producer.h"
#include "canopen/master/timed_task.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

namespace zephrel::sim::canopen::master {

// Stop states that GetSYNCGroupStopState reports.
constexpr std::uint8_t kSyncGroupStoppedOnRequest = 1;  // cleared, or the master shut down
constexpr std::uint8_t kSyncGroupSendFailed = 2;        // a frame of a cycle could not be sent

struct SyncGroupStatus {
    bool running = false;
    std::size_t queued_cycles = 0;
    std::uint64_t cycles_sent = 0;  // periods whose records went out
    std::uint64_t underruns = 0;    // periods that found nothing queued
    std::uint8_t stop_state = 0;    // of the last stop, 0 before any
};

class SyncGroup : public TimedTask {
public:
    // The frame length of a record's COB-ID: the bytes its PDO maps.
    using RecordLength = std::function<std::uint8_t(std::uint16_t cob_id)>;

    SyncGroup(can::CanTransport& transport, SyncProducer& sync, EventSink& events,
              RecordLength record_length, std::size_t capacity_cycles);

    // Queues `cycles` cycles of `per_cycle` records (8 bytes each, cycle by cycle) behind what it
    // holds, all or nothing: SIM_ERR_SYNC_GROUP_FULL when they do not fit.
    std::uint16_t update(std::uint8_t cycles, std::uint8_t per_cycle, const std::uint16_t* cob_ids,
                         const std::uint8_t* records);
    // Starts sending, the first cycle at `now`; a running group takes the new period.
    std::uint16_t start(std::chrono::microseconds period, TimePoint now);
    // Empties the queue and stops.
    void clear();
    // Stops, keeping what is queued.
    void stop();

    std::optional<TimePoint> poll(TimePoint now) override;
    SyncGroupStatus status() const;

private:
    struct Record {
        std::uint16_t cob_id;
        std::array<std::uint8_t, 8> data;
    };
    using Cycle = std::vector<Record>;

    can::CanTransport& transport_;
    SyncProducer& sync_;
    EventSink& events_;
    RecordLength record_length_;
    const std::size_t capacity_;
    mutable std::mutex mutex_;
    std::deque<Cycle> queue_;
    bool running_ = false;
    std::chrono::microseconds period_{0};
    TimePoint next_{};
    SyncGroupStatus counts_;
};

}  // namespace zephrel::sim::canopen::master
