// The PDO configuration that a trace shows, so that its PDOs' payloads can be read: the COB-IDs
// (0x1400../0x1800.. sub 1) and mappings (0x1600../0x1A00..) that SDO transfers in the trace
// set (downloads the node confirmed) or read (expedited uploads). A PDO whose COB-ID the trace
// did not show keeps the pre-defined one (PDO 1 to 4); one whose mapping it did not show, or
// whose mapping does not fit its frame, is left undecoded.
#pragma once

#include "canopen/can/can_frame.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace zephrel::canopen::tools {

class PdoMappings {
public:
    // Takes in what an SDO frame shows of a PDO's parameters; other frames change nothing.
    void learn(const can::CanFrame& frame);

    // "TPDO 0x185 from node 5 (TPDO1): statusword = 0x0637, position actual value = 10000"
    // for a frame on the COB-ID of a PDO whose mapping the trace showed; nothing otherwise.
    std::optional<std::string> describe(const can::CanFrame& frame) const;

private:
    struct Pdo {
        std::optional<std::uint32_t> cob_id;
        std::optional<std::uint8_t> count;
        std::array<std::uint32_t, 64> entries{};
    };
    struct Pending {
        std::uint16_t index = 0;
        std::uint8_t subindex = 0;
        std::uint32_t value = 0;
    };

    void take(std::uint8_t node, std::uint16_t index, std::uint8_t subindex, std::uint32_t value);

    // By node and the index of the PDO's communication parameter (0x1400.., 0x1800..).
    std::map<std::pair<std::uint8_t, std::uint16_t>, Pdo> pdos_;
    std::map<std::uint8_t, Pending> pending_;  // downloads not yet confirmed, by node
};

}  // namespace zephrel::canopen::tools
