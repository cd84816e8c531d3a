#include "canopen/master/receive_pdo_sender.h"

#include "canopen/master/master_result.h"

#include <algorithm>

namespace zephrel::canopen::master {

ReceivePdoSender::ReceivePdoSender(can::CanTransport& transport) : transport_(transport) {}

std::uint16_t ReceivePdoSender::write(std::uint16_t cob_id, std::uint8_t offset,
                                      std::uint8_t length, const std::uint8_t* data)
{
    if (data == nullptr || length == 0 || offset + length > 8 || cob_id > 0x7FF) {
        return result::kArgument;
    }
    can::CanFrame frame;
    {
        // Held while sending, so two writers of one PDO send their frames in image order.
        std::lock_guard<std::mutex> lock(mutex_);
        Image& image = images_[cob_id];
        std::copy(data, data + length, image.data.begin() + offset);
        image.length =
            std::max<std::uint8_t>(image.length, static_cast<std::uint8_t>(offset + length));
        frame.id = cob_id;
        frame.length = image.length;
        frame.data = image.data;
        return transport_.send(frame) == can::TransportResult::Ok ? result::kOk : result::kSendFailed;
    }
}

}  // namespace zephrel::canopen::master
