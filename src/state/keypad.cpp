// Drive parameters addressed the way the drive's keypad addresses them: parameter number N of
// group G is object 0x2000 + 0x100 × G + N, subindex 0, at most 4 bytes.
#include "frame/node_table.h"
#include "master/master_api.h"
#include "od/byte_order.h"
#include "od/object_dictionary.h"
#include "zephrel.h"

namespace zephrel::state {

namespace {

constexpr std::uint16_t kKeypadBase = 0x2000;
constexpr std::uint8_t kGroupCount = 15;
constexpr std::uint8_t kNoSuchNumber = 255;
constexpr std::uint8_t kLongestValue = 4;

constexpr std::uint16_t keypad_index(std::uint8_t group, std::uint8_t number)
{
    return static_cast<std::uint16_t>(kKeypadBase + 0x100 * group + number);
}

std::uint16_t refuse_address(std::uint8_t node, std::uint8_t group, std::uint8_t number)
{
    if (!frame::is_drive_node(node)) {
        return ZEPHREL_ERR_NODE_NUMBER;
    }
    if (group >= kGroupCount) {
        return ZEPHREL_ERR_KEYPAD_GROUP;
    }
    return number == kNoSuchNumber ? ZEPHREL_ERR_KEYPAD_NUMBER : ZEPHREL_OK;
}

}  // namespace

}  // namespace zephrel::state

using namespace zephrel;

extern "C" ZEPHREL_API uint16_t ZEPHREL_CALL Zephrel_SetKeypad(uint8_t board, uint8_t node,
                                                               uint8_t group, uint8_t number,
                                                               uint8_t length, uint32_t value)
{
    if (const std::uint16_t refused = state::refuse_address(node, group, number)) {
        return refused;
    }
    if (length > state::kLongestValue) {
        return ZEPHREL_ERR_KEYPAD_LENGTH;
    }
    const auto bytes = od::to_le32(value);
    return od::SDOWrite(board, node, state::keypad_index(group, number), 0, length, bytes.data());
}

extern "C" ZEPHREL_API uint16_t ZEPHREL_CALL Zephrel_GetKeypad(uint8_t board, uint8_t node,
                                                               uint8_t group, uint8_t number,
                                                               uint8_t* length, uint32_t* value)
{
    if (length != nullptr) {
        *length = 0;
    }
    if (value != nullptr) {
        *value = 0;
    }
    if (!frame::is_drive_node(node)) {
        return ZEPHREL_ERR_NODE_NUMBER;
    }
    if (length == nullptr || value == nullptr) {
        return ZEPHREL_ERR_BAD_ARGUMENT;
    }
    if (const std::uint16_t refused = state::refuse_address(node, group, number)) {
        return refused;
    }
    // The master may store up to 8 bytes; only the first 4 make the value.
    std::uint8_t data[master::kDataBytes] = {};
    std::uint32_t received = 0;
    if (const std::uint16_t result =
            od::SDORead(board, node, state::keypad_index(group, number), 0, &received, data)) {
        return od::map_failure(result, ZEPHREL_ERR_SDO_UPLOAD);
    }
    *length = static_cast<std::uint8_t>(received);
    *value = od::le32(data);
    return ZEPHREL_OK;
}
