// An in-test transport for the master engine: it records every frame the engine sends and
// answers SDO requests from a small object store, with faults a test can switch on. Answers
// are delivered at once, on the sending thread.
#pragma once

#include "canopen/can/can_transport.h"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace zephrel::canopen::master::testing {

using Bytes = std::vector<std::uint8_t>;

class ScriptedPeer : public can::CanTransport {
public:
    // Faults of the SDO server, by node.
    struct Faults {
        bool silent = false;
        std::optional<std::uint32_t> abort_with;
        bool wrong_toggle = false;
        // A segmented upload announces this many bytes fewer than it sends.
        std::uint32_t understated_size = 0;
    };

    can::TransportResult send(const can::CanFrame& frame) override;
    void set_receiver(Receiver receiver) override;

    // A frame from the peer's side, as if a node had sent it.
    void deliver(std::uint16_t id, const Bytes& data);

    void set_object(std::uint8_t node, std::uint16_t index, std::uint8_t subindex,
                    const Bytes& value);
    Bytes object(std::uint8_t node, std::uint16_t index, std::uint8_t subindex) const;
    void set_faults(std::uint8_t node, Faults faults);
    // The node answers this many more SDO requests, then falls silent (a frame lost in a
    // transfer).
    void silence_after(std::uint8_t node, int answers);
    void fail_sends(bool fail);

    std::vector<can::CanFrame> sent() const;
    void clear_sent();
    // The downloads the server took, as "1800:01 = 80000185" (value as the little-endian
    // number it encodes), in order.
    std::vector<std::string> downloads() const;

private:
    struct Transfer {  // a segmented transfer in progress
        bool upload = false;
        std::uint16_t index = 0;
        std::uint8_t subindex = 0;
        Bytes data;
        std::size_t position = 0;
    };
    std::vector<can::CanFrame> answer(const can::CanFrame& request);

    mutable std::mutex mutex_;
    Receiver receiver_;
    bool fail_sends_ = false;
    std::vector<can::CanFrame> sent_;
    std::vector<std::string> downloads_;
    std::map<std::uint32_t, Bytes> objects_;  // node << 24 | index << 8 | subindex
    std::map<std::uint8_t, Faults> faults_;
    std::map<std::uint8_t, int> answers_left_;
    std::map<std::uint8_t, Transfer> transfers_;
};

can::CanFrame frame(std::uint16_t id, const Bytes& data);
// "605 [40 00 10 00 00 00 00 00]"
std::string text(const can::CanFrame& frame);
std::vector<std::string> texts(const std::vector<can::CanFrame>& frames);

}  // namespace zephrel::canopen::master::testing
