// Registering a drive with the master library and the node drive-type table, and taking it out.
#include "drive/drive_types.h"
#include "drive/registration.h"
#include "frame/globals.h"
#include "ip/ip_controller.h"
#include "master/dispatch.h"
#include "od/object_dictionary.h"
#include "state/power_state.h"
#include "zephrel.h"

using namespace zephrel;

extern "C" ZEPHREL_API uint16_t ZEPHREL_CALL Zephrel_AddMotor(uint8_t board, uint8_t node,
                                                              uint16_t p1, uint16_t p2,
                                                              uint16_t drive_type)
{
    if (!frame::is_drive_node(node)) {
        return ZEPHREL_ERR_NODE_NUMBER;
    }
    auto& globals = frame::globals();
    // Kept before the drive type is tested: the boot-up re-add uses the last values given.
    globals.add_node_p1.store(p1);
    globals.add_node_p2.store(p2);
    if (drive_type > drive::kHighestDriveType) {
        return ZEPHREL_ERR_DRIVE_TYPE;
    }
    const std::uint16_t result =
        master::AddNode(board, node, drive::kAddNodeMode, p1, p2, master::kBlock);
    if (result == ZEPHREL_OK || result == drive::kNodeAlreadyAdded) {
        globals.drive_type.set(node, drive_type);
    }
    return result;
}

extern "C" ZEPHREL_API uint16_t ZEPHREL_CALL Zephrel_CloseMotor(uint8_t board, uint8_t node)
{
    if (!frame::is_drive_node(node)) {
        return ZEPHREL_ERR_NODE_NUMBER;
    }
    if (ip::IsIPThreadRunning()) {
        ip::StopIPThread();
    }
    // Every step is taken whatever the one before answered; only the removal is reported.
    master::NMTHeartbeat(board, node, 0, 0, master::kBlock);
    Zephrel_Servo_ON_OFF(board, node, 0);
    od::WriteControlWord(board, node, state::kShutdown);
    od::WriteControlWord(board, node, state::kDisableVoltage);
    frame::globals().drive_type.set(node, frame::kNoDrive);
    return master::RemoveAndResetNode(board, node, master::kBlock);
}
