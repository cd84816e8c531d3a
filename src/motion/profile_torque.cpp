// Torque moves in profile torque mode.
#include "frame/globals.h"
#include "frame/node_table.h"
#include "motion/motion_objects.h"
#include "motion/move_preparation.h"
#include "zephrel.h"

namespace zephrel::motion {

namespace {

// Drive type 4 has no torque slope object; its drives ramp by their own setting.
constexpr std::uint16_t kDriveTypeWithoutTorqueSlope = 4;

}  // namespace

}  // namespace zephrel::motion

using namespace zephrel;

extern "C" ZEPHREL_API uint16_t ZEPHREL_CALL Zephrel_PT_MotionMove(uint8_t board, uint8_t node,
                                                                   uint32_t torque_slope,
                                                                   int16_t torque)
{
    if (!frame::is_drive_node(node)) {
        return ZEPHREL_ERR_NODE_NUMBER;
    }
    motion::stop_interpolation();
    const std::uint16_t drive_type = frame::globals().drive_type.get(node);
    if (const std::uint16_t result =
            motion::check_drive_type(L"Zephrel_PT_MotionMove()", drive_type)) {
        return result;
    }
    if (const std::uint16_t result = motion::enter_mode(board, node, motion::kProfileTorqueEntry)) {
        return result;
    }
    if (drive_type != motion::kDriveTypeWithoutTorqueSlope) {
        if (const std::uint16_t result =
                motion::download(board, node, {motion::kTorqueSlope, torque_slope})) {
            return result;
        }
    }
    // The set-point takes effect as it arrives; no controlword follows it.
    return motion::download(board, node,
                            {motion::kTargetTorque, static_cast<std::uint16_t>(torque)});
}
