// The objects the tool names and types without an EDS (--eds): the CiA 301 and CiA 402 objects
// of every simulated drive type.
#pragma once

#include "canopen/od/eds_file.h"

namespace zephrel::cli {

const canopen::EdsFile& built_in_objects();

}  // namespace zephrel::cli
