// The sync group: cycles of receive PDO records that the application queues in batches, sent
// one cycle per period — the cycle's receive PDOs, then SYNC — from the moment it is started.
// A period with nothing queued sends SYNC alone and counts an underrun.
//
// The group holds a few batches (its room) rather than a number of cycles, as a master's
// double buffer does: the application hands the next batch over while one is being sent. In
// manual mode the periods do not pass on the timer; a caller passes cycles with step().
#pragma once

#include "canopen/can/can_transport.h"
#include "canopen/master/master_events.h"
#include "canopen/master/sync_producer.h"
#include "canopen/master/timed_task.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

namespace zephrel::canopen::master {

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
    using Record = std::array<std::uint8_t, 8>;
    // The frame length of a record's COB-ID: the bytes its PDO maps.
    using RecordLength = std::function<std::uint8_t(std::uint16_t cob_id)>;
    // Hears each record that went out, in order; called without the group's lock.
    using RecordSent = std::function<void(std::uint16_t cob_id, const Record& record)>;

    static constexpr std::size_t kDefaultRoom = 2;  // batches

    SyncGroup(can::CanTransport& transport, SyncProducer& sync, EventSink& events,
              RecordLength record_length, std::size_t room = kDefaultRoom);

    // Queues a batch of `cycles` cycles of `per_cycle` records (8 bytes each, cycle by cycle)
    // behind what it holds: result::kSyncGroupFull while it holds as many batches as its room.
    // A batch of no cycles is taken without holding anything.
    std::uint16_t update(std::uint8_t cycles, std::uint8_t per_cycle, const std::uint16_t* cob_ids,
                         const std::uint8_t* records);
    // Starts sending, the first cycle at `now`; a running group takes the new period.
    std::uint16_t start(std::chrono::microseconds period, TimePoint now);
    // Empties the queue and stops.
    void clear();
    // Stops, keeping what is queued.
    void stop();

    void set_room(std::size_t batches);
    void set_record_listener(RecordSent listener);
    // Manual: poll() passes no periods; step() does. Leaving manual mode, the next period
    // starts at `now`.
    void set_manual(bool manual, TimePoint now);
    // While the group runs, passes up to `cycles` periods at once; returns how many of them
    // carried records.
    std::uint32_t step(std::uint32_t cycles);

    std::optional<TimePoint> poll(TimePoint now) override;
    SyncGroupStatus status() const;

private:
    struct Entry {
        std::uint16_t cob_id;
        Record data;
    };
    using Cycle = std::vector<Entry>;
    using Batch = std::deque<Cycle>;

    // With the lock held: takes the next period's cycle (empty for an underrun) and counts it.
    Cycle take_cycle();
    // Sends a cycle and SYNC; false, with the group stopped and the event raised, when a frame
    // could not be sent.
    bool send_cycle(const Cycle& cycle);

    can::CanTransport& transport_;
    SyncProducer& sync_;
    EventSink& events_;
    RecordLength record_length_;
    mutable std::mutex mutex_;
    std::size_t room_;
    std::deque<Batch> batches_;
    RecordSent listener_;
    bool running_ = false;
    bool manual_ = false;
    std::chrono::microseconds period_{0};
    TimePoint next_{};
    SyncGroupStatus counts_;
};

}  // namespace zephrel::canopen::master
