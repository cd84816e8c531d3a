// Decoding of whole traces: candump log files, standard input and frames given as ID#DATA,
// each frame printed with its CANopen meaning. Shared by the command-line tools that decode.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace zephrel::canopen::tools {

// Decodes each argument in turn: "-" reads `in`, a file's name reads the file (candump's log
// format or its default output, see can::read_logged_frame), anything else with a '#' is one
// frame (ID#DATA, ID#R, ID#R<DLC>); no argument at all reads `in`. Each frame goes to `out` in
// the log format (with what its line gave of time stamp and interface), two spaces and its
// meaning; a line or an argument that is no frame (shown escaped and cut, see
// printable_excerpt; a CAN FD frame is named as such), and a file that cannot be opened or read,
// are reported on `err` and the rest is still decoded. A PDO's payload is read by the mapping
// and COB-ID that the SDO transfers before it showed (see PdoMappings), in that argument or an
// earlier one. Output that `out` does not take is
// reported and ends the decoding.
// Returns 0 when every line and argument was a frame, 1 when one was not, 2 when a file could
// not be opened or read (a folder, say) or the output could not be written (a full disk, a
// closed standard output).
int decode_traces(const std::vector<std::string>& arguments, std::istream& in, std::ostream& out,
                  std::ostream& err);

}  // namespace zephrel::canopen::tools
