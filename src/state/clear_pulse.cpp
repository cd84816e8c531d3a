// Setting the drive's actual position to a given value: the value becomes the home offset and
// homing method 35 takes the current position as home.
#include "frame/node_table.h"
#include "od/object_dictionary.h"
#include "state/power_state.h"
#include "zephrel.h"

namespace zephrel::state {

namespace {

constexpr std::uint16_t kHomeOffset = 0x607C;
constexpr std::uint16_t kHomingMethod = 0x6098;
constexpr std::uint8_t kHomingOnCurrentPosition = 35;

}  // namespace

}  // namespace zephrel::state

using namespace zephrel;

extern "C" ZEPHREL_API uint16_t ZEPHREL_CALL Zephrel_ClearPulse(uint8_t board, uint8_t node,
                                                                int32_t position)
{
    using namespace zephrel::state;
    if (!frame::is_drive_node(node)) {
        return ZEPHREL_ERR_NODE_NUMBER;
    }
    if (const std::uint16_t result = od::SDOWriteValue(board, node, kHomeOffset, 0, 4,
                                                       static_cast<std::uint32_t>(position))) {
        return od::map_failure(result, ZEPHREL_ERR_TARGET_POSITION);
    }
    if (const std::uint16_t result = od::SetOperationMode(board, node, od::kModeHoming)) {
        return result;
    }
    if (const std::uint16_t result =
            od::SDOWriteValue(board, node, kHomingMethod, 0, 1, kHomingOnCurrentPosition)) {
        return od::map_failure(result, ZEPHREL_ERR_MODE_OF_OPERATION);
    }
    // The homing start goes out whatever these answer, and the function does not wait for the
    // drive to take the position over.
    Zephrel_Servo_ON_OFF(board, node, 1);
    od::WriteControlWord(board, node, kHomingStart);
    return ZEPHREL_OK;
}
