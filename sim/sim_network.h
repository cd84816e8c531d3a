// The simulated master's view of its CANopen network: boards, the nodes added to them with
// their object dictionaries, PDO settings per COB-ID, transmit PDO data, installed event
// handlers and the last event of each kind.
#pragma once

#include "call_recorder.h"

#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

namespace zephrel::sim {

using u8 = std::uint8_t;
using u16 = std::uint16_t;
using u32 = std::uint32_t;
using EventHandler = void (*)(void);

class SimNetwork {
public:
    static SimNetwork& instance();

    CallRecorder& recorder() { return recorder_; }
    void reset();

    // Master operations (results as documented in sim_master.h).
    u16 init_master(u8 board, u32 setting);
    u16 shutdown_master(u8 board);
    u16 add_node(u8 board, u8 node);
    u16 remove_node(u8 board, u8 node);
    u16 nmt_change_state(u8 board, u8 node, u8 command);
    u16 nmt_heartbeat(u8 board, u8 node, u16 producer_ms, u16 consumer_ms);
    u16 sdo_read(u8 board, u8 node, u16 index, u8 subindex, u32* length, u8* data);
    u16 sdo_write(u8 board, u8 node, u16 index, u8 subindex, u32 length, const u8* data,
                  u32* abort_code, u8* reply);
    u16 read_pdo_data(u8 board, u8 count, const u16* cob_ids, u8* lengths, u8* data);
    u16 pdo_write(u8 board, u16 cob_id, u8 offset, u8 length, const u8* data);
    u16 install_pdo(u8 board, u8 node, u16 cob_id, u8 direction, u8 pdo_number);
    u16 remove_pdo(u8 board, u8 node, u16 cob_id);
    u16 dynamic_pdo(u8 board, u8 node, u16 cob_id, u8 entry, u32 mapping);
    u16 rx_pdo_ids(u8 board, u8 node, u8* count, u16* cob_ids);
    u16 pdo_use_entry(u8 board, u16 cob_id, u8 entries);
    u16 pdo_tx_type(u8 board, u16 cob_id, u8 transmission_type);
    u16 pdo_event_timer(u8 board, u16 cob_id, u16 milliseconds);
    u16 change_sync_id(u8 board, u8 node, u16 cob_id);
    u16 send_sync(u8 board, u16 cob_id, u16 period_ms, u8 count);

    enum class Event : u8 { Emergency, NmtError, BootUp, SyncGroupStop };
    u16 install_handler(u8 board, Event event, EventHandler handler);
    u16 nmt_error(u8* board, u8* node, u8* state);
    u16 emergency(u8* board, u8* node, u8* data);
    u16 boot_up(u8* board, u8* node);
    u16 sync_group_stop(u8* board, u8* stop_state);
    u16 board_ready(u8 board);

    // Control interface.
    void set_tx_pdo(u8 board, u16 cob_id, const u8* data, u8 length);
    void set_object(u8 board, u8 node, u16 index, u8 subindex, const u8* data, u32 length);
    u32 get_object(u8 board, u8 node, u16 index, u8 subindex, u8* data, u32 size);
    int inject(Event event, u8 board, u8 node, u8 state, const u8* data);

private:
    struct Node {
        bool added = false;
        bool known = false;  // has an object dictionary (kept when the node is removed)
        u8 nmt_state = 0;
        std::map<u32, std::vector<u8>> objects;  // (index << 8 | subindex) -> value
        std::vector<u16> rx_pdos;                // receive PDO COB-IDs, in installation order
    };
    struct Pdo {
        bool installed = false;
        u8 node = 0;
        u8 direction = 0;
        u8 number = 0;
        std::map<u8, u32> mapping;
        u8 used_entries = 0;
        u8 transmission_type = 0xFF;
        u16 event_timer_ms = 0;
    };
    struct Board {
        bool initialised = false;
        u32 setting = 0;
        std::array<EventHandler, 4> handlers{};
        std::array<Node, 128> nodes{};
        std::map<u16, Pdo> pdos;
        std::map<u16, std::vector<u8>> tx_data;
        std::map<u16, std::vector<u8>> rx_data;
        u16 sync_cob_id = 0x80;
        u16 sync_period_ms = 0;
    };
    struct LastEvent {
        bool valid = false;
        u8 board = 0;
        u8 node = 0;
        u8 state = 0;
        std::array<u8, 8> data{};
    };

    // With the lock held: the node if the board is initialised and the node added, else the
    // failure result in `result`.
    Node* added_node(u8 board, u8 node, u16& result);
    static void give_default_objects(Node& node);

    std::mutex mutex_;
    CallRecorder recorder_;
    std::map<u8, Board> boards_;
    std::array<LastEvent, 4> last_events_{};
};

}  // namespace zephrel::sim
