// How an SDO transfer ended, and the engine's result for each ending.
#pragma once

#include "canopen/master/master_result.h"

#include <cstdint>

namespace zephrel::canopen::master {

struct SdoOutcome {
    Result result = result::kOk;
    std::uint32_t abort_code = 0;  // the abort code sent or received, 0 when none
};

// The result code for a transfer the node aborted with `abort_code`.
Result result_for_abort(std::uint32_t abort_code);

}  // namespace zephrel::canopen::master
