// A node's emergency producer: the error register (0x1001), the pre-defined error field
// (0x1003, newest error first; writing 0 to its count clears it) and the COB-ID of the
// emergency message (0x1014, 0x80 + node-ID). The message carries the error code, the error
// register and five manufacturer-specific bytes.
#pragma once

#include "canopen/can/can_frame.h"
#include "canopen/od/object_dictionary.h"

#include <array>
#include <cstdint>
#include <optional>

namespace zephrel::canopen {

constexpr std::uint16_t kErrorRegisterIndex = 0x1001;
constexpr std::uint16_t kErrorFieldIndex = 0x1003;
constexpr std::uint16_t kEmergencyCobIdIndex = 0x1014;

// Error register bits and error codes the node itself raises.
constexpr std::uint8_t kGenericErrorBit = 0x01;
constexpr std::uint8_t kCommunicationErrorBit = 0x10;
constexpr std::uint16_t kErrorCodeReset = 0x0000;
constexpr std::uint16_t kErrorCodePdoLength = 0x8210;  // PDO not processed: length error
constexpr std::uint16_t kErrorCodePdoLengthExceeded = 0x8220;

using ManufacturerBytes = std::array<std::uint8_t, 5>;

class EmergencyProducer {
public:
    // Adds the objects, with room for `history_length` errors (1 to 254) in 0x1003.
    EmergencyProducer(ObjectDictionary& dictionary, std::uint8_t node_id,
                      std::uint8_t history_length);
    EmergencyProducer(const EmergencyProducer&) = delete;
    EmergencyProducer& operator=(const EmergencyProducer&) = delete;

    // Sets the error register, records the error code in the error field (a code of 0, the
    // error reset, is not recorded), and returns the emergency message unless `may_send` is
    // false or 0x1014 marks the emergency object invalid.
    std::optional<can::CanFrame> raise(std::uint16_t error_code, std::uint8_t error_register,
                                       const ManufacturerBytes& manufacturer, bool may_send);

    std::uint8_t error_register() const;

private:
    void record(std::uint16_t error_code);

    ObjectDictionary& dictionary_;
    std::uint8_t history_length_;
};

}  // namespace zephrel::canopen
