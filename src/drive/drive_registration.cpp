// Registering a drive with the master library and the node drive-type table, and taking it out.
#include "drive/drive_registration.h"

#include "profile/drive_types.h"
#include "drive/registration.h"
#include "frame/globals.h"
#include "master/dispatch.h"
#include "od/object_dictionary.h"
#include "state/power_state.h"
#include "zephrel.h"

namespace zephrel::drive {

std::uint16_t add_motor(std::uint8_t board, std::uint8_t node, std::uint16_t p1, std::uint16_t p2,
                        std::uint16_t drive_type)
{
    auto& globals = frame::globals();
    // Kept before the drive type is tested: the boot-up re-add uses the last values given.
    globals.add_node_p1.store(p1);
    globals.add_node_p2.store(p2);
    if (drive_type > profile::kHighestDriveType) {
        return ZEPHREL_ERR_DRIVE_TYPE;
    }
    const std::uint16_t result = master::AddNode(board, node, kAddNodeMode, p1, p2, master::kBlock);
    if (result == ZEPHREL_OK || result == kNodeAlreadyAdded) {
        globals.drive_type.set(node, drive_type);
        // A drive registered anew (reconnected, swapped, power cycled meanwhile) runs in a mode
        // of its own until the library writes one.
        od::forget_operation_mode(node);
    }
    return result;
}

std::uint16_t close_motor(std::uint8_t board, std::uint8_t node)
{
    // Every step is taken whatever the one before answered; only the removal is reported.
    master::NMTHeartbeat(board, node, 0, 0, master::kBlock);
    state::servo_on_off(board, node, state::kPowerOff);
    od::write_controlword(board, node, state::kShutdown);
    od::write_controlword(board, node, state::kDisableVoltage);
    frame::globals().drive_type.set(node, frame::kNoDrive);
    const std::uint16_t result = master::RemoveAndResetNode(board, node, master::kBlock);
    // The reset puts the drive back to its power-on mode of operation.
    od::forget_operation_mode(node);
    return result;
}

}  // namespace zephrel::drive
