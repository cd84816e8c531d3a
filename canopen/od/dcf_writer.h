// A device configuration file (CiA 306 DCF): an EDS's objects with the values one device was
// found with, as ParameterValue, for the node-ID it stands at.
#pragma once

#include "canopen/od/eds_file.h"

#include <cstdint>
#include <iosfwd>
#include <map>
#include <string>
#include <utility>

namespace zephrel::canopen {

// By index and subindex, a value as a DCF writes it (a number, a text); entries without one
// are written without ParameterValue.
using DcfValues = std::map<std::pair<std::uint16_t, std::uint8_t>, std::string>;

// `created_by` names the program in [FileInfo]. Compact arrays are written with a section per
// sub-object, which every reader of the format takes.
void write_dcf(std::ostream& out, const EdsFile& eds, std::uint8_t node_id,
               const DcfValues& values, const std::string& created_by);

}  // namespace zephrel::canopen
