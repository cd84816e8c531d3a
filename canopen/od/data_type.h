// The CiA 301 data types an object dictionary entry can hold (the values are the types'
// indices in the dictionary), and the access rights of an entry.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zephrel::canopen {

enum class DataType : std::uint16_t {
    Boolean = 0x0001,
    Integer8 = 0x0002,
    Integer16 = 0x0003,
    Integer32 = 0x0004,
    Unsigned8 = 0x0005,
    Unsigned16 = 0x0006,
    Unsigned32 = 0x0007,
    Real32 = 0x0008,
    VisibleString = 0x0009,
    OctetString = 0x000A,
    Domain = 0x000F,
    Real64 = 0x0011,
    Integer64 = 0x0015,
    Unsigned64 = 0x001B,
};

// Size in bytes of a value of the type; 0 for the types whose values vary in length
// (strings and domains).
constexpr std::size_t fixed_size(DataType type)
{
    switch (type) {
    case DataType::Boolean:
    case DataType::Integer8:
    case DataType::Unsigned8: return 1;
    case DataType::Integer16:
    case DataType::Unsigned16: return 2;
    case DataType::Integer32:
    case DataType::Unsigned32:
    case DataType::Real32: return 4;
    case DataType::Real64:
    case DataType::Integer64:
    case DataType::Unsigned64: return 8;
    case DataType::VisibleString:
    case DataType::OctetString:
    case DataType::Domain: return 0;
    }
    return 0;
}

constexpr bool has_fixed_size(DataType type) { return fixed_size(type) != 0; }

enum class Access : std::uint8_t {
    ReadOnly,   // ro: the node may change it, the network only reads it
    WriteOnly,  // wo
    ReadWrite,  // rw
    Const,      // const: never changes while the node runs
};

constexpr bool readable(Access access) { return access != Access::WriteOnly; }
constexpr bool writable(Access access)
{
    return access == Access::WriteOnly || access == Access::ReadWrite;
}

}  // namespace zephrel::canopen
