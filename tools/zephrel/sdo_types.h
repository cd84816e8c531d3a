// The data types the tool reads and writes objects as: CiA 301's basic types by the short names
// the commands take (u8 ... u64, i8 ... i64, r32, r64, bool, vs, os, domain). A value is shown
// as the type says (numbers with their hexadecimal form, vs as escaped text, os and domain as
// bytes) and taken from a word the same way, within the type's range.
#pragma once

#include "canopen/od/data_type.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zephrel::cli {

using Bytes = std::vector<std::uint8_t>;

enum class ValueKind { Unsigned, Signed, Real, Boolean, Text, Octets };

struct ValueType {
    const char* name;
    std::uint8_t size;  // bytes; 0 for vs, os and domain, whose length varies
    ValueKind kind;
    canopen::DataType data_type;
};

// Throws UsageError naming the types when `name` is none of them.
const ValueType& value_type(const std::string& name);
// The type of a CiA 301 data type's index (from an EDS); null for another.
const ValueType* value_type_of(std::uint16_t data_type);
// What a value of unknown type is shown as: unsigned of 1, 2, 4 or 8 bytes, else os.
const ValueType& type_of_length(std::size_t length);
// "u8 u16 ... domain"
std::string value_type_names();

// "1616 (0x0650, u16)", "-3 (0xFD, i8)", "1.5 (r32)", "true (bool)",
// "\"drive\" (vs, 5 bytes)", "3 bytes: 01 02 03 (os)". A number of another length than its
// type's is taken from the bytes there are.
std::string format_value(const Bytes& data, const ValueType& type);
// The value as an EDS or DCF writes it: 0x0650, -3, 1.5, 1, the text, the bytes in hex.
std::string file_value(const Bytes& data, const ValueType& type);
// The bytes of a value written as `word`; throws UsageError, naming the type's range.
Bytes encode_value(const std::string& word, const ValueType& type);

// The value as an integer, for the integer types and bool; none for the others.
std::optional<std::int64_t> integer_value(const Bytes& data, const ValueType& type);
// Whether the value is what an EDS DefaultValue (with $NODEID) says; none when the default
// cannot be read as the type.
std::optional<bool> equals_file_value(const Bytes& data, const ValueType& type,
                                      const std::string& text, std::uint8_t node_id);

}  // namespace zephrel::cli
