// Receive PDOs as the master sends them: a data image per COB-ID that writes update in part,
// sent whole after each write.
#pragma once

#include "canopen/can/can_transport.h"

#include <array>
#include <cstdint>
#include <map>
#include <mutex>

namespace zephrel::canopen::master {

class ReceivePdoSender {
public:
    explicit ReceivePdoSender(can::CanTransport& transport);

    // Bytes offset .. offset + length - 1 of the PDO take `data`; the frame carries the image up
    // to its highest byte written so far. result::kArgument beyond 8 bytes or for no data.
    std::uint16_t write(std::uint16_t cob_id, std::uint8_t offset, std::uint8_t length,
                        const std::uint8_t* data);

private:
    struct Image {
        std::uint8_t length = 0;
        std::array<std::uint8_t, 8> data{};
    };

    can::CanTransport& transport_;
    std::mutex mutex_;
    std::map<std::uint16_t, Image> images_;
};

}  // namespace zephrel::canopen::master
