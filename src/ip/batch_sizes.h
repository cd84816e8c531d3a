// How many cycles the worker hands the master library at once, by the number of axes (records
// per cycle): as many as keep a batch within 60 records, and never more than 15 cycles (75 ms).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace zephrel::ip {

constexpr std::size_t kMaxBatchRecords = 60;

constexpr std::array<std::uint8_t, 33> kBatchCycles = {
    0,                           // no axes
    15, 15, 15, 15,              // 1 to 4 axes
    12, 10, 8,  7,               // 5, 6, 7, 8 axes
    6,  6,  5,  5,               // 9, 10, 11, 12 axes
    4,  4,  4,                   // 13 to 15 axes
    3,  3,  3,  3,  3,           // 16 to 20 axes
    2,  2,  2,  2,  2, 2, 2, 2,  // 21 to 28 axes
    1,  1,  1,  1,               // 29 to 32 axes
};

// The most axes a command can have: beyond, there is no batch size.
constexpr std::size_t kMaxStreamedAxes = kBatchCycles.size() - 1;

constexpr bool batches_fit()
{
    for (std::size_t axes = 0; axes < kBatchCycles.size(); ++axes) {
        if (axes * kBatchCycles[axes] > kMaxBatchRecords) {
            return false;
        }
    }
    return true;
}
static_assert(batches_fit(), "a batch holds at most 60 records");

constexpr std::uint8_t batch_cycles(std::size_t axes)
{
    return axes < kBatchCycles.size() ? kBatchCycles[axes] : 0;
}

}  // namespace zephrel::ip
