// Every record a board's sync group sent, per COB-ID and in order, kept for tests and the demo
// to read back what the master streamed to each axis.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

namespace zephrel::masters {

class SyncGroupLog {
public:
    using Record = std::array<std::uint8_t, 8>;

    void add(std::uint16_t cob_id, const Record& record);
    // Copies at most `max_records` records (8 bytes each, oldest first) to `records` when it is
    // not null; returns how many there are.
    std::uint32_t read(std::uint16_t cob_id, std::uint8_t* records,
                       std::uint32_t max_records) const;

private:
    mutable std::mutex mutex_;
    std::map<std::uint16_t, std::vector<Record>> records_;
};

}  // namespace zephrel::masters
