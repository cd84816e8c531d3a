// Per-node tables: 128 entries for node numbers 0 to 127. A node number beyond the table reads
// as an unregistered node and a write to it is dropped, so no caller can index past the end.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace zephrel::frame {

constexpr std::size_t kNodeTableSize = 128;

// True for the CANopen node-IDs 1 to 127 that a drive can have.
constexpr bool is_drive_node(std::uint8_t node)
{
    return node != 0 && node < kNodeTableSize;
}

template <typename T>
class NodeTable {
public:
    // Every entry, and every read beyond the table, gives `initial` until written.
    explicit NodeTable(T initial) : initial_(initial)
    {
        for (auto& entry : entries_) {
            entry.store(initial, std::memory_order_relaxed);
        }
    }

    T get(std::uint8_t node) const
    {
        return node < kNodeTableSize ? entries_[node].load(std::memory_order_relaxed) : initial_;
    }

    void set(std::uint8_t node, T value)
    {
        if (node < kNodeTableSize) {
            entries_[node].store(value, std::memory_order_relaxed);
        }
    }

    void reset()
    {
        for (auto& entry : entries_) {
            entry.store(initial_, std::memory_order_relaxed);
        }
    }

private:
    T initial_;
    std::array<std::atomic<T>, kNodeTableSize> entries_{};
};

}  // namespace zephrel::frame
