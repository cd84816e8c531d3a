// Clearing drive faults, softly with the fault-reset controlword or hard with an NMT reset and
// a fresh initialisation, and clearing the manufacturer alarm.
#include "drive/drive_types.h"
#include "frame/globals.h"
#include "ip/ip_controller.h"
#include "master/dispatch.h"
#include "od/object_dictionary.h"
#include "platform/platform.h"
#include "state/power_state.h"
#include "zephrel.h"

namespace zephrel::state {

namespace {

constexpr std::uint8_t kNmtResetNode = 0x81;
constexpr std::uint8_t kNmtStartRemoteNode = 0x01;
constexpr std::uint32_t kResetToStartWaitMs = 2;

constexpr std::uint16_t kAlarmClear = 0x2001;

// Drive types 0 to 4: whether the drive has the manufacturer alarm-clear object.
constexpr bool kHasAlarmClear[] = {false, true, false, true, true};

void stop_interpolation()
{
    if (ip::IsIPThreadRunning()) {
        ip::StopIPThread();
    }
}

std::uint16_t soft_reset(std::uint8_t board, std::uint8_t node)
{
    std::uint8_t on = 0;
    const bool was_on = Zephrel_IsServoON(board, node, &on) == ZEPHREL_OK && on == 1;
    const std::uint16_t result = od::WriteControlWord(board, node, kFaultReset);
    if (was_on) {
        Zephrel_Servo_ON_OFF(board, node, 1);
    }
    return result;
}

std::uint16_t hard_reset(std::uint8_t board, std::uint8_t node)
{
    auto& globals = frame::globals();
    // The node answers the reset with a boot-up; this keeps the boot-up handler from
    // registering it again while the reset initialises it itself.
    globals.reset_pending.set(node, 1);
    master::NMTChangeState(board, node, kNmtResetNode, master::kBlock);
    platform::sleep_ms(kResetToStartWaitMs);
    master::NMTChangeState(board, node, kNmtStartRemoteNode, master::kBlock);
    return Zephrel_InitMotor(board, node, globals.saved_event_time.load());
}

}  // namespace

}  // namespace zephrel::state

using namespace zephrel;

extern "C" ZEPHREL_API uint16_t ZEPHREL_CALL Zephrel_Servo_Reset(uint8_t board, uint8_t node,
                                                                 uint8_t hard)
{
    if (!frame::is_drive_node(node)) {
        return ZEPHREL_ERR_NODE_NUMBER;
    }
    state::stop_interpolation();
    return hard == 0 ? state::soft_reset(board, node) : state::hard_reset(board, node);
}

extern "C" ZEPHREL_API uint16_t ZEPHREL_CALL Zephrel_ResetAlarm(uint8_t board, uint8_t node)
{
    if (!frame::is_drive_node(node)) {
        return ZEPHREL_ERR_NODE_NUMBER;
    }
    state::stop_interpolation();
    const std::uint16_t drive_type = frame::globals().drive_type.get(node);
    if (!drive::is_drive_type(drive_type)) {
        drive::report_no_such_case(L"Zephrel_ResetAlarm", drive_type);
        return ZEPHREL_ERR_DRIVE_TYPE;
    }
    if (!state::kHasAlarmClear[drive_type]) {
        return ZEPHREL_ERR_DRIVE_TYPE;
    }
    return od::map_failure(od::SDOWriteValue(board, node, state::kAlarmClear, 0, 2, 0),
                           ZEPHREL_ERR_ALARM_CLEAR);
}
