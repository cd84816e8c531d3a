// Raw SDO access to any object of a drive's dictionary. Neither function keeps the library's
// tables in step: a mode written here leaves the node mode cache as it was.
#include "frame/node_table.h"
#include "od/object_dictionary.h"
#include "zephrel.h"

using namespace zephrel;

extern "C" ZEPHREL_API uint16_t ZEPHREL_CALL Zephrel_SDOReadData(uint8_t board, uint8_t node,
                                                                 uint16_t index, uint8_t subindex,
                                                                 uint32_t* length, uint8_t* data)
{
    if (!frame::is_drive_node(node)) {
        return ZEPHREL_ERR_NODE_NUMBER;
    }
    if (length == nullptr || data == nullptr) {
        return ZEPHREL_ERR_BAD_ARGUMENT;
    }
    return od::map_failure(od::SDORead(board, node, index, subindex, length, data),
                           ZEPHREL_ERR_SDO_UPLOAD);
}

extern "C" ZEPHREL_API uint16_t ZEPHREL_CALL Zephrel_SDOWriteData(uint8_t board, uint8_t node,
                                                                  uint16_t index, uint8_t subindex,
                                                                  uint8_t length,
                                                                  const uint8_t* data)
{
    if (!frame::is_drive_node(node)) {
        return ZEPHREL_ERR_NODE_NUMBER;
    }
    if (data == nullptr && length != 0) {
        return ZEPHREL_ERR_BAD_ARGUMENT;
    }
    // Unmapped, unlike the upload: the caller sees the master's own code.
    return od::SDOWrite(board, node, index, subindex, length, data);
}
