// Switching a drive's power stage on and off, and telling whether it is on.
#include "state/power_state.h"

#include "drive/drive_types.h"
#include "drive/pdo_layout.h"
#include "frame/globals.h"
#include "od/object_dictionary.h"
#include "state/tx_pdo.h"
#include "zephrel.h"

namespace zephrel::state {

std::uint16_t write_controlwords(std::uint8_t board, std::uint8_t node,
                                 const ControlwordSequence& sequence)
{
    std::uint16_t result = ZEPHREL_OK;
    for (const std::uint16_t controlword : sequence) {
        result = od::WriteControlWord(board, node, controlword);
    }
    return result;
}

}  // namespace zephrel::state

using namespace zephrel;

extern "C" ZEPHREL_API uint16_t ZEPHREL_CALL Zephrel_IsServoON(uint8_t board, uint8_t node,
                                                               uint8_t* on)
{
    if (!frame::is_drive_node(node)) {
        return ZEPHREL_ERR_NODE_NUMBER;
    }
    if (on == nullptr) {
        return ZEPHREL_ERR_BAD_ARGUMENT;
    }
    auto& globals = frame::globals();
    if (globals.ready.get(node) == 0) {
        return ZEPHREL_ERR_NODE_NOT_READY;
    }
    const std::uint16_t drive_type = globals.drive_type.get(node);
    if (!drive::is_drive_type(drive_type)) {
        drive::report_no_such_case(L"Zephrel_IsServoON", drive_type);
        return ZEPHREL_ERR_DRIVE_TYPE;
    }
    state::PdoData data;
    if (const std::uint16_t result =
            state::read_tx_pdo(board, drive::cob_id(drive::kTxPdo1Base, node), data)) {
        return result;
    }
    *on = state::reports_operation_enabled(data[drive::kStatuswordOffset]) ? 1 : 0;
    return ZEPHREL_OK;
}

extern "C" ZEPHREL_API uint16_t ZEPHREL_CALL Zephrel_Servo_ON_OFF(uint8_t board, uint8_t node,
                                                                  uint8_t on)
{
    if (!frame::is_drive_node(node)) {
        return ZEPHREL_ERR_NODE_NUMBER;
    }
    const std::uint16_t drive_type = frame::globals().drive_type.get(node);
    if (!drive::is_drive_type(drive_type)) {
        drive::report_no_such_case(L"Zephrel_Servo_ON_OFF", drive_type);
        return ZEPHREL_ERR_DRIVE_TYPE;
    }
    const state::PowerSwitching& switching = state::kPowerSwitching[drive_type];
    if (!switching.has_power_stage) {
        return ZEPHREL_OK;
    }
    if (on == 0) {
        return state::write_controlwords(board, node, switching.switch_off);
    }
    // A drive whose state cannot be read is taken to be off and led through every step.
    std::uint8_t enabled = 0;
    Zephrel_IsServoON(board, node, &enabled);
    return state::write_controlwords(
        board, node, enabled != 0 ? state::kSwitchOnFromEnabled : state::kSwitchOnFromOther);
}
