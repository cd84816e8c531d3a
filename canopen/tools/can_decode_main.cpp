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
// when a file could not be opened (reported, and the other arguments still decoded).
#include "canopen/can/candump_format.h"
#include "canopen/tools/canopen_decoder.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

namespace {

using namespace zephrel::canopen::can;
using zephrel::canopen::tools::describe_logged_frame;

enum class Outcome { AllFrames, NotAFrame, CannotOpen };

Outcome worse(Outcome a, Outcome b)
{
    return static_cast<int>(a) > static_cast<int>(b) ? a : b;
}

bool is_blank_line(const std::string& line)
{
    return line.find_first_not_of(" \t\r\n") == std::string::npos;
}

// The frame as the log format writes it, then its meaning.
void print(const LoggedFrame& frame)
{
    std::cout << format_logged_line(frame) << "  " << describe_logged_frame(frame) << '\n';
}

Outcome decode_stream(std::istream& in, const std::string& source)
{
    Outcome outcome = Outcome::AllFrames;
    bool after_error_frame = false;
    std::string line;
    for (unsigned number = 1; std::getline(in, line); ++number) {
        // candump -e continues an error frame's line with its details, indented by a tab.
        if (is_blank_line(line) || (after_error_frame && line.front() == '\t')) {
            continue;
        }
        LoggedFrame frame;
        if (!read_logged_frame(line, frame)) {
            std::cerr << source << ':' << number << ": not a CAN frame as candump writes one: " << line << '\n';
            outcome = Outcome::NotAFrame;
            after_error_frame = false;
            continue;
        }
        after_error_frame = frame.kind == LoggedFrame::Kind::Error;
        print(frame);
    }
    return outcome;
}

Outcome decode_argument(const std::string& argument)
{
    if (argument == "-") {
        return decode_stream(std::cin, "stdin");
    }
    std::ifstream file(argument);
    if (file) {
        return decode_stream(file, argument);
    }
    const int open_error = errno;
    if (argument.find('#') != std::string::npos) {
        LoggedFrame frame;
        if (!read_logged_frame(argument, frame)) {
            std::cerr << argument << ": not a CAN frame (ID#DATA, ID#R, ID#R<DLC>)\n";
            return Outcome::NotAFrame;
        }
        print(frame);
        return Outcome::AllFrames;
    }
    std::cerr << argument << ": cannot open: " << std::strerror(open_error) << '\n';
    return Outcome::CannotOpen;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::cout << "usage: zephrel_can_decode [FILE | - | ID#DATA]...\n"
                     "Prints each frame of candump logs or candump output (standard input when none or\n"
                     "'-' is given) or each ID#DATA frame with its CANopen meaning.\n";
        return 0;
    }
    Outcome outcome = Outcome::AllFrames;
    if (argc == 1) {
        outcome = decode_stream(std::cin, "stdin");
    }
    for (int i = 1; i < argc; ++i) {
        outcome = worse(outcome, decode_argument(argv[i]));
    }
    switch (outcome) {
    case Outcome::AllFrames: return 0;
    case Outcome::NotAFrame: return 1;
    case Outcome::CannotOpen: return 2;
    }
    return 2;
}
