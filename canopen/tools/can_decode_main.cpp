// zephrel_can_decode: prints the CANopen meaning of frames, from candump logs and candump's
// default output, from standard input, or given as ID#DATA on the command line.
//
//   zephrel_can_decode master.log            each line of the trace, then its meaning
//   candump -L can0 | zephrel_can_decode     the same from standard input
//   candump can0 | zephrel_can_decode        candump's default output
//   zephrel_can_decode 605#2B83600000E80300  one frame (123#R a remote frame)
//
// Every argument is decoded, whatever an earlier one held. Exit status: 0 when every line and
// argument was a frame, 1 when one was not (it is reported on standard error and skipped), 2
// when a file could not be opened or read (reported, and the other arguments still decoded) or
// standard output could not be written (reported, and the decoding ends).
#include "canopen/tools/trace_decoding.h"

#include <iostream>
#include <string>
#include <vector>

namespace {

const char* const kUsage = R"(usage: zephrel_can_decode [FILE | - | ID#DATA]...

Prints each frame of candump log files or of candump's default output (standard input when
no argument or '-' is given), and each frame given as ID#DATA (ID#R for a remote frame), with
its CANopen meaning: NMT, SYNC, emergencies with their error codes' names, heartbeats, SDO
transfers with their abort codes, PDOs. The PDOs' payloads are decoded by the mappings and
COB-IDs that the SDO downloads earlier in the trace configured.

  candump -L can0 | zephrel_can_decode
  zephrel_can_decode master.log
  zephrel_can_decode 085#1186210000000000

Options:
  --help      this text
  --version   the program's version

Exit status: 0 when every line and argument was a frame, 1 when one was not (it is reported
on standard error and skipped), 2 when a file could not be opened or read, or standard output
could not be written.
)";

}  // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    for (const std::string& argument : arguments) {
        if (argument == "--help" || argument == "-h") {
            std::cout << kUsage;
            return 0;
        }
        if (argument == "--version") {
            std::cout << "zephrel_can_decode " ZEPHREL_PROJECT_VERSION "\n";
            return 0;
        }
    }
    return zephrel::canopen::tools::decode_traces(arguments, std::cin, std::cout, std::cerr);
}
