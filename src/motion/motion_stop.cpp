// The single-axis stop, whatever mode the drive runs in.
#include "frame/globals.h"
#include "frame/node_table.h"
#include "motion/motion_objects.h"
#include "motion/move_preparation.h"
#include "platform/platform.h"
#include "state/power_state.h"
#include "zephrel.h"

namespace zephrel::motion {

namespace {

// Drive type 4 does not take the quick stop command; it is brought to a halt by disabling
// the voltage and enabled again at once, so it stays ready for the next move.
constexpr std::uint16_t kDriveTypeStoppedByDisabling = 4;
constexpr std::uint32_t kBeforeDisablingMs = 10;
constexpr state::ControlwordSequence kDisableAndEnable{
    3, {0x0005 /* Disable Voltage */, state::kSwitchOn, state::kEnableOperation}};
constexpr state::ControlwordSequence kQuickStop{1, {0x000B /* Quick Stop */}};

}  // namespace

}  // namespace zephrel::motion

using namespace zephrel;

extern "C" ZEPHREL_API uint16_t ZEPHREL_CALL Zephrel_MotionStop(uint8_t board, uint8_t node,
                                                                uint32_t deceleration)
{
    if (!frame::is_drive_node(node)) {
        return ZEPHREL_ERR_NODE_NUMBER;
    }
    motion::stop_interpolation();
    // A drive that refuses the deceleration still has to stop, with the one it has.
    motion::download(board, node, {motion::kQuickStopDeceleration, deceleration});
    // Any other value, registered drive or not, gets the quick stop: stopping must not depend
    // on the library's bookkeeping.
    if (frame::globals().drive_type.get(node) == motion::kDriveTypeStoppedByDisabling) {
        platform::sleep_ms(motion::kBeforeDisablingMs);
        return state::write_controlwords(board, node, motion::kDisableAndEnable);
    }
    return state::write_controlwords(board, node, motion::kQuickStop);
}
