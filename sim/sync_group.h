// The simulated master's cyclic sync-group transmission, one group per board: batches of
// cycles (one 8-byte record per COB-ID and cycle) are taken while the group has room for them
// and transmitted one cycle per period, on a thread of the simulator or, in manual mode, when
// a test consumes cycles. Every record transmitted is kept per COB-ID until the reset.
#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace zephrel::sim {

class SyncGroups {
public:
    using u8 = std::uint8_t;
    using u16 = std::uint16_t;
    using u32 = std::uint32_t;
    using Record = std::array<u8, 8>;

    static SyncGroups& instance();
    ~SyncGroups();

    // Master operations (results as documented in sim_master.h).
    u16 update(u8 board, u8 cycles, u8 records_per_cycle, const u16* cob_ids, const u8* records);
    u16 send(u8 board, u16 period_100us);
    // Transmission ends and what was not yet transmitted is dropped.
    void clear(u8 board);
    // The group stopped by itself: transmission ends, what it holds stays.
    void stop(u8 board);

    // Control interface.
    void reset();
    void set_room(u8 board, u32 batches);
    void set_manual(bool manual);
    u32 consume(u8 board, u32 cycles);
    u32 pending_cycles(u8 board);
    bool running(u8 board);
    u32 transmitted(u8 board, u16 cob_id, u8* records, u32 max_records);

private:
    static constexpr u32 kDefaultRoom = 2;

    struct Cycle {
        std::vector<std::pair<u16, Record>> records;
    };
    struct Group {
        u32 room = kDefaultRoom;
        std::deque<std::deque<Cycle>> batches;
        bool running = false;
        std::chrono::microseconds period{5000};
        std::thread transmitter;
        std::map<u16, std::vector<Record>> log;
    };

    SyncGroups() = default;
    // With the lock held: sends the next cycle; true if it carried records.
    static bool transmit_cycle(Group& group);
    // Ends transmission and waits for the group's thread, letting go of the lock meanwhile.
    void halt(std::unique_lock<std::mutex>& lock, u8 board);
    void transmit_cyclically(u8 board);

    std::mutex mutex_;
    std::condition_variable wake_;
    std::map<u8, Group> groups_;
    bool manual_ = false;
};

}  // namespace zephrel::sim
