#include "canopen/master/transmit_pdo_store.h"

#include <algorithm>

namespace zephrel::canopen::master {

void TransmitPdoStore::on_frame(const can::CanFrame& frame)
{
    std::lock_guard<std::mutex> lock(mutex_);
    PdoData& entry = latest_[frame.id];
    entry.length = std::min<std::uint8_t>(frame.length, 8);
    entry.data = {};
    std::copy(frame.data.begin(), frame.data.begin() + entry.length, entry.data.begin());
    ++entry.received;
}

PdoData TransmitPdoStore::read(std::uint16_t cob_id) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = latest_.find(cob_id);
    return found != latest_.end() ? found->second : PdoData{};
}

void TransmitPdoStore::clear()
{
    std::lock_guard<std::mutex> lock(mutex_);
    latest_.clear();
}

}  // namespace zephrel::canopen::master
