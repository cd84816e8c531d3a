// The last data of every PDO the nodes sent, by COB-ID, as the master's process image. Data
// go stale when their node boots or leaves operational: the master then forgets them, so that
// a readout reports that no data came rather than a value the node no longer stands behind.
// Data that arrive while their node does not stand behind them (a frame of its old session
// still on its way when it was removed or left operational) are refused, not stored.
#pragma once

#include "canopen/can/can_frame.h"
#include "canopen/protocol/cob_ids.h"

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace zephrel::canopen::master {

struct PdoData {
    bool present = false;     // data arrived on the COB-ID since it was last forgotten
    std::uint8_t length = 0;  // 0 while nothing is present
    std::array<std::uint8_t, 8> data{};
    std::uint64_t received = 0;  // how many frames arrived on the COB-ID, ever
};

class TransmitPdoStore {
public:
    // Whether data on the COB-ID are taken now. It is asked under the store's lock, and
    // forget() takes that lock too: a frame let in just before its node stopped standing behind
    // its data is stored before forget() clears it, one that comes after is refused, so no
    // frame slips in between the refusal and the forgetting. Called with no other lock held by
    // the store's callers, it may take locks of its own but must not call into the store.
    using Acceptance = std::function<bool(std::uint16_t cob_id)>;

    // Without an acceptance every frame is stored.
    explicit TransmitPdoStore(Acceptance accepts = {});

    // One slot per 11-bit identifier: a received PDO costs an index, not a search. A refused
    // frame is counted but its data are not stored.
    void on_frame(const can::CanFrame& frame);
    PdoData read(std::uint16_t cob_id) const;
    // Forgets the data of these COB-IDs; the frame counts stay.
    void forget(const std::vector<std::uint16_t>& cob_ids);
    void forget_all();

private:
    static constexpr std::size_t kSlots = kCobIdMask + 1;

    const Acceptance accepts_;
    mutable std::mutex mutex_;
    std::array<PdoData, kSlots> latest_{};
};

}  // namespace zephrel::canopen::master
