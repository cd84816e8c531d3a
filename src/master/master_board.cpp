// Initialising and shutting down a master board, and the emergency handler installed with it.
#include "frame/globals.h"
#include "ip/ip_controller.h"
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

}  // namespace zephrel::master

using namespace zephrel;

extern "C" ZEPHREL_API uint16_t ZEPHREL_CALL Zephrel_InitMaster(uint8_t master_type, uint8_t board,
                                                                 uint32_t setting)
{
    auto& state = frame::globals().board_state[board];
    const std::uint8_t board_state = state.load();
    if (board_state == frame::kBoardInitialised) {
        return ZEPHREL_OK;
    }
    master::Variant variant;
    if (master_type == ZEPHREL_MASTER_TOLVANE) {
        variant = master::Variant::Tolvane;
    } else if (master_type == ZEPHREL_MASTER_NIMBRELW) {
        variant = master::Variant::Nimbrel;
    } else {
        return ZEPHREL_ERR_NO_MASTER;
    }
    // A board shut down under one master type may come back under another whose library was
    // never loaded; loading it then keeps the dispatch from reaching an empty table.
    if (board_state == frame::kBoardNeverInitialised || !master::variant_complete(variant)) {
        if (const std::uint16_t result = master::load_variant(variant)) {
            return result;
        }
    }
    frame::globals().master_type.store(master_type);
    if (const std::uint16_t result = master::InitMaster(board, 0, setting, master::kBlock)) {
        return result;
    }
    if (const std::uint16_t result = master::InstallEMCYISR(board, master::emcy_handler)) {
        return result;
    }
    state.store(frame::kBoardInitialised);
    return ZEPHREL_OK;
}

extern "C" ZEPHREL_API uint16_t ZEPHREL_CALL Zephrel_ShutdownMaster(uint8_t board)
{
    if (ip::IsIPThreadRunning()) {
        ip::StopIPThread();
    }
    if (const std::uint16_t result = master::ShutdownMaster(board)) {
        return result;
    }
    frame::globals().board_state[board].store(frame::kBoardShutDown);
    return ZEPHREL_OK;
}
