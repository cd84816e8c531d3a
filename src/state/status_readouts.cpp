// Status, digital outputs, alarm, position, velocity and torque of one drive, taken from the
// transmit PDO data that the master library last received (the alarm of drive types 2 and 4
// by SDO upload instead).
#include "drive/drive_types.h"
#include "drive/pdo_layout.h"
#include "frame/globals.h"
#include "frame/show_message.h"
#include "od/byte_order.h"
#include "od/object_dictionary.h"
#include "state/tx_pdo.h"
#include "zephrel.h"

namespace zephrel::state {

namespace {

// The newest entry of the pre-defined error field.
constexpr std::uint16_t kErrorField = 0x1003;
constexpr std::uint8_t kNewestError = 1;

// Statusword bits reported by Zephrel_MotorStatus.
constexpr std::uint16_t kReadyToSwitchOnBit = 1u << 0;
constexpr std::uint16_t kFaultBit = 1u << 3;
constexpr std::uint16_t kWarningBit = 1u << 7;
constexpr std::uint16_t kTargetReachedBit = 1u << 10;

// Where each drive type 0 to 4 keeps its current alarm.
enum class AlarmSource { None, TxPdo1, ErrorField };
constexpr AlarmSource kAlarmSource[] = {AlarmSource::None, AlarmSource::TxPdo1,
                                        AlarmSource::ErrorField, AlarmSource::TxPdo1,
                                        AlarmSource::ErrorField};

template <typename T>
void clear(T* output)
{
    if (output != nullptr) {
        *output = 0;
    }
}

// The checks every readout makes before anything else: the node number, then the output.
std::uint16_t refuse_node_or_output(std::uint8_t node, const void* output)
{
    if (!frame::is_drive_node(node)) {
        return ZEPHREL_ERR_NODE_NUMBER;
    }
    return output == nullptr ? ZEPHREL_ERR_BAD_ARGUMENT : ZEPHREL_OK;
}

bool is_ready(std::uint8_t node)
{
    return frame::globals().ready.get(node) != 0;
}

std::uint8_t bit(std::uint16_t statusword, std::uint16_t mask)
{
    return (statusword & mask) != 0 ? 1 : 0;
}

// A readout of one value of the drive's own PDOs, for any drive type.
template <typename T, typename Extract>
std::uint16_t read_value(std::uint8_t board, std::uint8_t node, T* output, std::uint16_t base,
                         Extract extract)
{
    clear(output);
    if (const std::uint16_t refused = refuse_node_or_output(node, output)) {
        return refused;
    }
    if (!is_ready(node)) {
        return ZEPHREL_ERR_NODE_NOT_READY;
    }
    PdoData data;
    if (const std::uint16_t result = read_tx_pdo(board, drive::cob_id(base, node), data)) {
        return result;
    }
    *output = extract(data);
    return ZEPHREL_OK;
}

}  // namespace

}  // namespace zephrel::state

using namespace zephrel;
using state::PdoData;

extern "C" ZEPHREL_API uint16_t ZEPHREL_CALL Zephrel_MotorStatus(uint8_t board, uint8_t node,
                                                                 uint8_t* mode, uint8_t* ready,
                                                                 uint8_t* fault, uint8_t* warning,
                                                                 uint8_t* target_reached,
                                                                 uint16_t* statusword)
{
    // Only the mode is required; the outputs keep what the caller put there until success.
    if (const std::uint16_t refused = state::refuse_node_or_output(node, mode)) {
        return refused;
    }
    if (!state::is_ready(node)) {
        return ZEPHREL_ERR_NODE_NOT_READY;
    }
    const std::uint16_t drive_type = frame::globals().drive_type.get(node);
    if (!drive::is_drive_type(drive_type)) {
        frame::show_message(L"Zephrel_MotorStatus has no such case");
        return ZEPHREL_ERR_DRIVE_TYPE;
    }
    PdoData data;
    if (const std::uint16_t result =
            state::read_tx_pdo(board, drive::cob_id(drive::kTxPdo1Base, node), data)) {
        return result;
    }
    const std::uint16_t status = od::le16(&data[drive::kStatuswordOffset]);
    // The mode the library last set, not one read back from the drive.
    *mode = frame::globals().mode_cache.get(node);
    if (ready != nullptr) {
        *ready = state::bit(status, state::kReadyToSwitchOnBit);
    }
    if (fault != nullptr) {
        *fault = state::bit(status, state::kFaultBit);
    }
    if (warning != nullptr) {
        *warning = state::bit(status, state::kWarningBit);
    }
    if (target_reached != nullptr) {
        *target_reached = state::bit(status, state::kTargetReachedBit);
    }
    if (statusword != nullptr) {
        *statusword = status;
    }
    return ZEPHREL_OK;
}

extern "C" ZEPHREL_API uint16_t ZEPHREL_CALL Zephrel_ServoDOStatus(uint8_t board, uint8_t node,
                                                                   uint32_t* outputs)
{
    state::clear(outputs);
    if (const std::uint16_t refused = state::refuse_node_or_output(node, outputs)) {
        return refused;
    }
    // Only drive type 1 is asked, although type 3 maps the same object.
    if (frame::globals().drive_type.get(node) != 1) {
        return ZEPHREL_ERR_DRIVE_TYPE;
    }
    if (!state::is_ready(node)) {
        return ZEPHREL_ERR_NODE_NOT_READY;
    }
    PdoData data;
    if (const std::uint16_t result =
            state::read_tx_pdo(board, drive::cob_id(drive::kTxPdo2Base, node), data)) {
        return result;
    }
    *outputs = od::le16(&data[drive::kOutputsOffset]);
    return ZEPHREL_OK;
}

extern "C" ZEPHREL_API uint16_t ZEPHREL_CALL Zephrel_GetServoAlarm(uint8_t board, uint8_t node,
                                                                   uint32_t* alarm)
{
    state::clear(alarm);
    if (const std::uint16_t refused = state::refuse_node_or_output(node, alarm)) {
        return refused;
    }
    if (!state::is_ready(node)) {
        return ZEPHREL_ERR_NODE_NOT_READY;
    }
    const std::uint16_t drive_type = frame::globals().drive_type.get(node);
    if (!drive::is_drive_type(drive_type)) {
        drive::report_no_such_case(L"Zephrel_GetServoAlarm", drive_type);
        return ZEPHREL_ERR_DRIVE_TYPE;
    }
    switch (state::kAlarmSource[drive_type]) {
    case state::AlarmSource::TxPdo1: {
        PdoData data;
        if (const std::uint16_t result =
                state::read_tx_pdo(board, drive::cob_id(drive::kTxPdo1Base, node), data)) {
            return result;
        }
        *alarm = od::le16(&data[drive::kAlarmOffset]);
        return ZEPHREL_OK;
    }
    case state::AlarmSource::ErrorField: {
        std::uint8_t data[8] = {};
        std::uint32_t length = 0;
        const std::uint16_t result =
            od::SDORead(board, node, state::kErrorField, state::kNewestError, &length, data);
        // Written also after a failed upload: the cleared buffer then gives 0.
        *alarm = od::le32(data);
        return result;
    }
    case state::AlarmSource::None:
        break;
    }
    return ZEPHREL_ERR_DRIVE_TYPE;
}

extern "C" ZEPHREL_API uint16_t ZEPHREL_CALL Zephrel_PP_CurrentPosition(uint8_t board, uint8_t node,
                                                                        int32_t* position)
{
    return state::read_value(board, node, position, drive::kTxPdo1Base, [](const PdoData& data) {
        return static_cast<std::int32_t>(od::le32(&data[drive::kPositionOffset]));
    });
}

extern "C" ZEPHREL_API uint16_t ZEPHREL_CALL Zephrel_PV_CurrentVelocity(uint8_t board, uint8_t node,
                                                                        int32_t* velocity)
{
    return state::read_value(board, node, velocity, drive::kTxPdo2Base, [](const PdoData& data) {
        return static_cast<std::int32_t>(od::le32(&data[drive::kVelocityOffset]));
    });
}

extern "C" ZEPHREL_API uint16_t ZEPHREL_CALL Zephrel_PT_CurrentTorque(uint8_t board, uint8_t node,
                                                                      uint32_t* torque)
{
    // Zero-extended: a negative torque reads as its 16-bit two's complement.
    return state::read_value(board, node, torque, drive::kTxPdo2Base, [](const PdoData& data) {
        return static_cast<std::uint32_t>(od::le16(&data[drive::kTorqueOffset]));
    });
}
