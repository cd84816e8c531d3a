// Point-to-point moves in profile position mode, the relative jog and the change of the
// profile of a move under way.
#include "frame/globals.h"
#include "frame/node_table.h"
#include "motion/motion_objects.h"
#include "motion/move_preparation.h"
#include "od/object_dictionary.h"
#include "platform/platform.h"
#include "zephrel.h"

namespace zephrel::motion {

namespace {

// The drive takes a set-point on a rising edge of controlword bit 4, so every hand-over is a
// pair: first the bit clear, then set, with bit 5 (change set immediately) and bit 6 (relative)
// as the move asks.
struct SetPointHandshake {
    bool immediate;
    bool absolute;
    std::uint16_t prepare;
    std::uint16_t hand_over;
};
constexpr SetPointHandshake kHandshakes[] = {
    {true, true, 0x002F, 0x003F},
    {true, false, 0x002F, 0x007F},
    {false, true, 0x000F, 0x001F},
    {false, false, 0x000F, 0x005F},
};

const SetPointHandshake& handshake(bool immediate, bool absolute)
{
    for (const SetPointHandshake& entry : kHandshakes) {
        if (entry.immediate == immediate && entry.absolute == absolute) {
            return entry;
        }
    }
    return kHandshakes[0];  // unreachable: the table covers all four
}

// Drive type 4 misses the edge of a queued set-point unless the two writes are apart.
constexpr std::uint16_t kDriveTypeNeedingEdgeGap = 4;
constexpr std::uint32_t kQueuedEdgeGapMs = 10;
// A re-triggered set-point always needs the gap.
constexpr std::uint32_t kRetriggerGapMs = 10;

constexpr std::uint16_t kRelative = 1;
constexpr std::uint16_t kAbsolute = 0;

}  // namespace

}  // namespace zephrel::motion

using namespace zephrel;

extern "C" ZEPHREL_API uint16_t ZEPHREL_CALL Zephrel_PP_MotionMove(
    uint8_t board, uint8_t node, uint8_t immediate, uint8_t absolute, int32_t target,
    uint32_t acceleration, uint32_t velocity, uint32_t deceleration)
{
    if (!frame::is_drive_node(node)) {
        return ZEPHREL_ERR_NODE_NUMBER;
    }
    motion::stop_interpolation();
    const std::uint16_t drive_type = frame::globals().drive_type.get(node);
    if (const std::uint16_t result =
            motion::check_drive_type(L"Zephrel_PP_MotionMove()", drive_type)) {
        return result;
    }
    if (const std::uint16_t result =
            motion::enter_mode(board, node, motion::kProfilePositionEntry)) {
        return result;
    }
    if (const std::uint16_t result = motion::download_in_order(
            board, node,
            {{motion::kTargetPosition, static_cast<std::uint32_t>(target)},
             {motion::kProfileAcceleration, acceleration},
             {motion::kProfileVelocity, velocity},
             {motion::kProfileDeceleration, deceleration}})) {
        return result;
    }
    const auto& pair = motion::handshake(immediate != 0, absolute != 0);
    // Only the hand-over's result tells whether the drive took the set-point.
    od::WriteControlWord(board, node, pair.prepare);
    frame::globals().relative_move.set(node, absolute != 0 ? motion::kAbsolute : motion::kRelative);
    if (drive_type == motion::kDriveTypeNeedingEdgeGap && immediate == 0) {
        platform::sleep_ms(motion::kQueuedEdgeGapMs);
    }
    return od::WriteControlWord(board, node, pair.hand_over);
}

extern "C" ZEPHREL_API uint16_t ZEPHREL_CALL Zephrel_PP_JOGMove(uint8_t board, uint8_t node,
                                                                int32_t distance,
                                                                uint32_t acceleration,
                                                                uint32_t velocity,
                                                                uint32_t deceleration)
{
    if (!frame::is_drive_node(node)) {
        return ZEPHREL_ERR_NODE_NUMBER;
    }
    return Zephrel_PP_MotionMove(board, node, 0, 0, distance, acceleration, velocity, deceleration);
}

extern "C" ZEPHREL_API uint16_t ZEPHREL_CALL Zephrel_PP_SetVelocity(uint8_t board, uint8_t node,
                                                                    uint32_t acceleration,
                                                                    uint32_t velocity,
                                                                    uint32_t deceleration)
{
    if (!frame::is_drive_node(node)) {
        return ZEPHREL_ERR_NODE_NUMBER;
    }
    motion::stop_interpolation();
    std::uint8_t mode = 0;
    std::uint8_t target_reached = 1;
    if (const std::uint16_t result = Zephrel_MotorStatus(board, node, &mode, nullptr, nullptr,
                                                         nullptr, &target_reached, nullptr)) {
        return result;
    }
    if (target_reached == 1) {
        return ZEPHREL_OK;  // nothing under way to change
    }
    if (frame::globals().mode_cache.get(node) != od::kModeProfilePosition) {
        return ZEPHREL_ERR_VELOCITY_CHANGE_MODE;
    }
    if (const std::uint16_t result =
            motion::download_in_order(board, node,
                                      {{motion::kProfileAcceleration, acceleration},
                                       {motion::kProfileVelocity, velocity},
                                       {motion::kProfileDeceleration, deceleration}})) {
        return result;
    }
    // Re-triggering a relative set-point would add its distance again; a distance of 0 keeps
    // the target where it was.
    const bool relative = frame::globals().relative_move.get(node) == motion::kRelative;
    if (relative) {
        if (const std::uint16_t result =
                motion::download(board, node, {motion::kTargetPosition, 0})) {
            return result;
        }
    }
    const auto& pair = motion::handshake(true, !relative);
    od::WriteControlWord(board, node, pair.prepare);
    platform::sleep_ms(motion::kRetriggerGapMs);
    return od::WriteControlWord(board, node, pair.hand_over);
}
