// Velocity moves in profile velocity mode; the jog is the same move under another name.
#include "frame/globals.h"
#include "frame/node_table.h"
#include "motion/motion_objects.h"
#include "motion/move_preparation.h"
#include "od/object_dictionary.h"
#include "state/power_state.h"
#include "zephrel.h"

using namespace zephrel;

extern "C" ZEPHREL_API uint16_t ZEPHREL_CALL Zephrel_PV_MotionMove(uint8_t board, uint8_t node,
                                                                   uint32_t acceleration,
                                                                   int32_t velocity,
                                                                   uint32_t deceleration)
{
    if (!frame::is_drive_node(node)) {
        return ZEPHREL_ERR_NODE_NUMBER;
    }
    motion::stop_interpolation();
    const std::uint16_t drive_type = frame::globals().drive_type.get(node);
    if (const std::uint16_t result =
            motion::check_drive_type(L"Zephrel_PV_MotionMove()", drive_type)) {
        return result;
    }
    if (const std::uint16_t result =
            motion::enter_mode(board, node, motion::kProfileVelocityEntry)) {
        return result;
    }
    if (const std::uint16_t result = motion::download_in_order(
            board, node,
            {{motion::kProfileAcceleration, acceleration},
             {motion::kProfileDeceleration, deceleration},
             {motion::kTargetVelocity, static_cast<std::uint32_t>(velocity)}})) {
        return result;
    }
    // The drive runs from the target velocity on; this write only confirms the enabled state,
    // so its result is not reported.
    od::WriteControlWord(board, node, state::kEnableOperation);
    return ZEPHREL_OK;
}

extern "C" ZEPHREL_API uint16_t ZEPHREL_CALL Zephrel_PV_JOGMove(uint8_t board, uint8_t node,
                                                                uint32_t acceleration,
                                                                int32_t velocity,
                                                                uint32_t deceleration)
{
    if (!frame::is_drive_node(node)) {
        return ZEPHREL_ERR_NODE_NUMBER;
    }
    return Zephrel_PV_MotionMove(board, node, acceleration, velocity, deceleration);
}
