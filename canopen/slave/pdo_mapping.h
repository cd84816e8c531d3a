// PDO mapping entries (index << 16 | subindex << 8 | bit length) and the packing of mapped
// objects into a PDO's data bytes and back. Objects are mapped whole and byte-aligned.
#pragma once

#include "canopen/od/object_dictionary.h"

#include <cstdint>
#include <vector>

namespace zephrel::canopen {

enum class PdoDirection : std::uint8_t { Receive, Transmit };

constexpr std::uint8_t kMaxMappedObjects = 8;
constexpr std::size_t kMaxPdoBits = 64;

struct MappedObject {
    std::uint16_t index = 0;
    std::uint8_t subindex = 0;
    std::uint8_t bits = 0;
};

constexpr MappedObject decode_mapping(std::uint32_t entry)
{
    return MappedObject{static_cast<std::uint16_t>(entry >> 16),
                        static_cast<std::uint8_t>(entry >> 8), static_cast<std::uint8_t>(entry)};
}

// 0 when the entry names an object that a PDO of this direction can carry, else the abort
// code that refuses the mapping.
std::uint32_t check_mapping(const ObjectDictionary& dictionary, std::uint32_t entry,
                            PdoDirection direction);

// The mapped objects' values, in mapping order, as a transmit PDO carries them.
Bytes pack_pdo(ObjectDictionary& dictionary, const std::vector<MappedObject>& mapping);

// Writes a receive PDO's data into the mapped objects (the data hold at least the mapped
// length). A value that a write hook refuses is left out.
void unpack_pdo(ObjectDictionary& dictionary, const std::vector<MappedObject>& mapping,
                const std::uint8_t* data);

}  // namespace zephrel::canopen
