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

#include <cstring>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::cout << "usage: zephrel_can_decode [FILE | - | ID#DATA]...\n"
                     "Prints each frame of candump logs or candump output (standard input when none or\n"
                     "'-' is given) or each ID#DATA frame with its CANopen meaning.\n";
        return 0;
    }
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    return zephrel::canopen::tools::decode_traces(arguments, std::cin, std::cout, std::cerr);
}
