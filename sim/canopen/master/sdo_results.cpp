#include "canopen/master/sdo_results.h"

#include "sim_master.h"

namespace zephrel::sim::canopen::master {

namespace {

struct AbortResult {
    std::uint32_t abort_code;
    std::uint16_t result;
};

// The abort codes an application tells apart; every other code is SIM_ERR_SDO_ABORTED.
constexpr AbortResult kAbortResults[] = {
    {0x06020000, SIM_ERR_SDO_NO_OBJECT},    // object does not exist in the dictionary
    {0x06090011, SIM_ERR_SDO_NO_SUBINDEX},  // subindex does not exist
    {0x06010001, SIM_ERR_SDO_WRITE_ONLY},   // attempt to read a write-only object
    {0x06010002, SIM_ERR_SDO_READ_ONLY},    // attempt to write a read-only object
    {0x06070010, SIM_ERR_SDO_LENGTH},       // data type does not match, length does not match
    {0x06070012, SIM_ERR_SDO_LENGTH},       // length too high
    {0x06070013, SIM_ERR_SDO_LENGTH},       // length too low
    {kAbortToggleBit, SIM_ERR_SDO_PROTOCOL},
    {kAbortUnknownCommand, SIM_ERR_SDO_PROTOCOL},
    {kAbortTimedOut, SIM_ERR_SDO_TIMEOUT},
};

}  // namespace

std::uint16_t result_for_abort(std::uint32_t abort_code)
{
    for (const AbortResult& entry : kAbortResults) {
        if (entry.abort_code == abort_code) {
            return entry.result;
        }
    }
    return SIM_ERR_SDO_ABORTED;
}

}  // namespace zephrel::sim::canopen::master
