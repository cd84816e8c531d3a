// Receive PDOs as the master sends them: a data image per COB-ID that writes update in part,
// sent whole after each write.
#pragma once

#include "canopen/can/can_transport.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>

namespace zephrel::canopen::master {

class ReceivePdoSender {
public:
    // The bytes the PDO on a COB-ID maps, when the master knows its mapping.
    using MappedLength = std::function<std::optional<std::uint8_t>(std::uint16_t cob_id)>;

    ReceivePdoSender(can::CanTransport& transport, MappedLength mapped_length);

    // Bytes offset .. offset + length - 1 of the PDO take `data`, and the PDO goes out:
    // - with a known mapping, always with the mapped length, the bytes not written now being
    //   the ones last written. A write that would send a byte never written is refused with
    //   result::kArgument and changes nothing: a node would take it for data (a controlword 0,
    //   a target position 0), so the first write must cover the whole mapping. Bytes beyond the
    //   mapping are kept in the image but not sent.
    // - without, up to its highest byte written so far.
    // result::kArgument beyond 8 bytes or for no data.
    std::uint16_t write(std::uint16_t cob_id, std::uint8_t offset, std::uint8_t length,
                        const std::uint8_t* data);

private:
    struct Image {
        std::uint8_t length = 0;   // the highest byte written so far, plus 1
        std::uint8_t written = 0;  // bit i: byte i was written
        std::array<std::uint8_t, 8> data{};
    };

    can::CanTransport& transport_;
    MappedLength mapped_length_;
    std::mutex mutex_;
    std::map<std::uint16_t, Image> images_;
};

}  // namespace zephrel::canopen::master
