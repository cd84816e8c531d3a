// The events the networks raise, as the master library keeps them for the application: the
// handler each board installed for each kind, the calls of them under way, and the last event of
// each kind, which the Get... operations report.
#pragma once

#include "master_interface/master_operations.h"

#include <array>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace zephrel::masters {

class EventMailbox {
public:
    enum class Event : std::uint8_t { Emergency, NmtError, BootUp, SyncGroupStop };

    using u8 = master_interface::u8;
    using u16 = master_interface::u16;
    using EventHandler = master_interface::EventHandler;

    // Installing no handler (null) returns once no call of the board's handlers runs on another
    // thread, waiting at most kRemovalWaitMs: the code of a handler the application takes off
    // may go away right after (its library unloaded).
    u16 install_handler(u8 board, Event event, EventHandler handler);
    // Keeps the event as the last of its kind and gives the board's handler for it, or null.
    EventHandler record(Event event, u8 board, u8 node, u8 state, const u8* data);
    // Calls the handler that record gave, counted as under way until it returns; not when the
    // board has taken it off meanwhile. Returns whether it ran.
    bool run(Event event, u8 board, EventHandler handler);
    // Forgets the handlers one board installed, waiting as installing null does.
    void remove_handlers(u8 board);
    // Forgets every handler and event.
    void clear();

    u16 nmt_error(u8* board, u8* node, u8* state);
    u16 emergency(u8* board, u8* node, u8* data);
    u16 boot_up(u8* board, u8* node);
    u16 sync_group_stop(u8* board, u8* stop_state);

    static constexpr std::uint32_t kRemovalWaitMs = 10000;

private:
    static constexpr std::size_t kKinds = 4;
    struct LastEvent {
        bool valid = false;
        u8 board = 0;
        u8 node = 0;
        u8 state = 0;
        std::array<u8, 8> data{};
    };

    // The last event of the kind, or null with the result that says why in `result`.
    const LastEvent* last(Event event, bool arguments_valid, u16& result);

    struct RunningCall {
        u8 board;
        std::thread::id thread;
    };
    // Waits, holding lock, until no call of the board's handlers runs on another thread.
    void wait_for_calls(std::unique_lock<std::mutex>& lock, u8 board);

    std::mutex mutex_;
    std::condition_variable call_ended_;
    std::vector<RunningCall> running_;
    std::map<u8, std::array<EventHandler, kKinds>> handlers_;
    std::array<LastEvent, kKinds> last_events_{};
};

}  // namespace zephrel::masters
