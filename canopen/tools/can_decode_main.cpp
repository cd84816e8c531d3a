// zephrel_can_decode: prints the CANopen meaning of frames, from candump log files, from
// standard input, or given as ID#DATA on the command line.
//
//   zephrel_can_decode master.log            each line of the trace, then its meaning
//   candump -L can0 | zephrel_can_decode     the same from standard input
//   zephrel_can_decode 605#2B83600000E80300  one frame
//
// Exit status: 0 when every line was a frame, 1 when a line was not (it is reported on
// standard error and skipped), 2 when a file could not be opened.
#include "canopen/can/candump_format.h"
#include "canopen/tools/canopen_decoder.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

namespace {

using namespace zephrel::canopen::can;
using zephrel::canopen::tools::describe_canopen_frame;

bool is_blank_line(const std::string& line)
{
    return line.find_first_not_of(" \t\r\n") == std::string::npos;
}

// Decodes each line of the stream; false when a line was no frame.
bool decode_stream(std::istream& in, const std::string& source)
{
    bool all_frames = true;
    std::string line;
    for (unsigned number = 1; std::getline(in, line); ++number) {
        if (is_blank_line(line)) {
            continue;
        }
        CandumpRecord record;
        if (!parse_candump_line(line, record)) {
            std::cerr << source << ':' << number << ": not a CAN 2.0A frame in the candump log format: " << line
                      << '\n';
            all_frames = false;
            continue;
        }
        std::cout << format_candump_line(record.frame, record.interface_name) << "  "
                  << describe_canopen_frame(record.frame) << '\n';
    }
    return all_frames;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::cout << "usage: zephrel_can_decode [FILE | - | ID#DATA]...\n"
                     "Prints each frame of candump log files (standard input when none or '-' is given)\n"
                     "or each ID#DATA frame with its CANopen meaning.\n";
        return 0;
    }
    bool all_frames = true;
    if (argc == 1) {
        all_frames = decode_stream(std::cin, "stdin");
    }
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        CanFrame frame;
        if (argument == "-") {
            all_frames = decode_stream(std::cin, "stdin") && all_frames;
        } else if (argument.find('#') != std::string::npos && parse_frame_token(argument, frame)) {
            std::cout << format_frame_token(frame) << "  " << describe_canopen_frame(frame) << '\n';
        } else {
            std::ifstream file(argument);
            if (!file) {
                std::cerr << argument << ": cannot open: " << std::strerror(errno) << '\n';
                return 2;
            }
            all_frames = decode_stream(file, argument) && all_frames;
        }
    }
    return all_frames ? 0 : 1;
}
