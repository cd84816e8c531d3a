// Initialising and shutting down a master board, and the emergency handler installed with it.
#include "master/master_board.h"

#include "frame/globals.h"
#include "master/dispatch.h"
#include "master/master_loader.h"
#include "zephrel.h"

namespace zephrel::master {

namespace {

// Emergencies are fetched so the master library can let go of them; nothing acts on them.
void ZEPHREL_MASTER_CALL emcy_handler()
{
    u8 board = 0;
    u8 node = 0;
    u8 state = 0;
    GetNMTError(&board, &node, &state);
    u8 data[kDataBytes] = {};
    GetEMCYData(&board, &node, data);
}

}  // namespace

std::uint16_t init_master(std::uint8_t master_type, std::uint8_t board, std::uint32_t setting)
{
    auto& state = frame::globals().board_state[board];
    const std::uint8_t board_state = state.load();
    if (board_state == frame::kBoardInitialised) {
        return ZEPHREL_OK;
    }
    master::Variant variant;
    if (master_type == ZEPHREL_MASTER_TOLVANE) {
        variant = Variant::Tolvane;
    } else if (master_type == ZEPHREL_MASTER_NIMBRELW) {
        variant = Variant::Nimbrel;
    } else {
        return ZEPHREL_ERR_NO_MASTER;
    }
    // A board shut down under one master type may come back under another whose library was
    // never loaded; loading it then keeps the dispatch from reaching an empty table.
    if (board_state == frame::kBoardNeverInitialised || !variant_complete(variant)) {
        if (const std::uint16_t result = load_variant(variant)) {
            return result;
        }
    }
    frame::globals().master_type.store(master_type);
    if (const std::uint16_t result = InitMaster(board, 0, setting, kBlock)) {
        return result;
    }
    if (const std::uint16_t result = InstallEMCYISR(board, emcy_handler)) {
        return result;
    }
    state.store(frame::kBoardInitialised);
    return ZEPHREL_OK;
}

void remove_event_handlers(std::uint8_t board)
{
    InstallEMCYISR(board, nullptr);
    InstallNMTErrISR(board, nullptr);
    InstallBootUpISR(board, nullptr);
    InstallSYNCGroupISR(board, nullptr);
}

void remove_all_event_handlers()
{
    auto& states = frame::globals().board_state;
    for (std::size_t board = 0; board < states.size(); ++board) {
        if (states[board].load() == frame::kBoardInitialised) {
            remove_event_handlers(static_cast<std::uint8_t>(board));
        }
    }
}

std::uint16_t shutdown_master(std::uint8_t board)
{
    remove_event_handlers(board);
    if (const std::uint16_t result = ShutdownMaster(board)) {
        return result;
    }
    frame::globals().board_state[board].store(frame::kBoardShutDown);
    return ZEPHREL_OK;
}

}  // namespace zephrel::master
