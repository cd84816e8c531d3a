// Decoding of whole traces: candump log files, standard input and frames given as ID#DATA,
// each frame printed with its CANopen meaning. Shared by the command-line tools that decode.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace zephrel::canopen::tools {

// Decodes each argument in turn: "-" reads `in`, an ID#DATA argument is one frame, anything
// else names a candump log file; no argument at all reads `in`. Each frame goes to `out` as its
// candump line, two spaces and its meaning; a line that is no frame is reported on `err` and
// skipped.
// Returns 0 when every line was a frame, 1 when a line was not, 2 when a file could not be
// opened (decoding ends there).
int decode_traces(const std::vector<std::string>& arguments, std::istream& in, std::ostream& out,
                  std::ostream& err);

}  // namespace zephrel::canopen::tools
