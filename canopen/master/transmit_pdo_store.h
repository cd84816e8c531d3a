// The last data of every PDO the nodes sent, by COB-ID, as the master's process image.
#pragma once

#include "canopen/can/can_frame.h"

#include <array>
#include <cstdint>
#include <map>
#include <mutex>

namespace zephrel::canopen::master {

struct PdoData {
    std::uint8_t length = 0;  // 0 when nothing arrived yet on the COB-ID
    std::array<std::uint8_t, 8> data{};
    std::uint64_t received = 0;  // how many frames arrived on the COB-ID
};

class TransmitPdoStore {
public:
    void on_frame(const can::CanFrame& frame);
    PdoData read(std::uint16_t cob_id) const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::map<std::uint16_t, PdoData> latest_;
};

}  // namespace zephrel::canopen::master
