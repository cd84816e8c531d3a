// Reads the drive's objects as numbers, fast enough for every pass of the drive's control: the
// entries read once are found again without a look-up, since a dictionary's entries stay where
// they are. Used with the node's lock held.
#pragma once

#include "canopen/od/object_dictionary.h"

#include <cstdint>
#include <vector>

namespace zephrel::sim::cia402 {

class ObjectReader {
public:
    void attach(const canopen::ObjectDictionary& dictionary) { dictionary_ = &dictionary; }

    // The object's value, sign-extended for the signed types; 0 for an object the drive lacks.
    std::int64_t value(std::uint16_t index, std::uint8_t subindex = 0) const;

private:
    const canopen::ObjectEntry* entry(std::uint16_t index, std::uint8_t subindex) const;

    const canopen::ObjectDictionary* dictionary_ = nullptr;
    struct KnownEntry {
        std::uint32_t key;
        const canopen::ObjectEntry* entry;
    };
    mutable std::vector<KnownEntry> known_entries_;
};

}  // namespace zephrel::sim::cia402
