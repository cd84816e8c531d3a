// The transmit PDO data of a drive as the master library last received it, read one PDO at a
// time the way every readout and the power state test do.
#pragma once

#include <array>
#include <cstdint>

namespace zephrel::state {

using PdoData = std::array<std::uint8_t, 8>;

// Reads the PDO of cob_id into data (cleared first). Returns 0, 35 passed through, or 117.
std::uint16_t read_tx_pdo(std::uint8_t board, std::uint16_t cob_id, PdoData& data);

}  // namespace zephrel::state
