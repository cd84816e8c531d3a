// The names of the CiA 301 communication objects and the CiA 402 drive objects that drives
// commonly have (those of the simulated drives among them), with how their values read: for
// the decoder's PDO payloads and the tool's views, where no EDS file says more. A maker's own
// objects (0x2000 to 0x5FFF) have no name here.
#pragma once

#include <cstdint>
#include <string>

namespace zephrel::canopen::tools {

enum class ValueShown : std::uint8_t {
    Unsigned,
    Signed,
    Hex,  // bit fields, codes and COB-IDs
};

struct KnownObject {
    std::uint16_t first_index;  // a range of indexes (the PDO parameters) or one index
    std::uint16_t last_index;
    std::uint8_t first_subindex;
    std::uint8_t last_subindex;
    const char* name;
    ValueShown shown;
};

// The object's entry, or null when the table does not name it.
const KnownObject* known_object(std::uint16_t index, std::uint8_t subindex);

// The value of `size` bytes (1 to 4) as the object reads: "-1000", "1591", "0x0637"; unsigned
// decimal for an object the table does not name.
std::string format_object_value(std::uint16_t index, std::uint8_t subindex, std::uint32_t value,
                                std::uint8_t size);

// "statusword" for a named object, "0x2001:00" for another.
std::string object_label(std::uint16_t index, std::uint8_t subindex);

}  // namespace zephrel::canopen::tools
