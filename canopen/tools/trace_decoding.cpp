#include "canopen/tools/trace_decoding.h"

#include "canopen/can/candump_format.h"
#include "canopen/tools/canopen_decoder.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <istream>
#include <ostream>

namespace zephrel::canopen::tools {
namespace {

using namespace can;

bool is_blank_line(const std::string& line)
{
    return line.find_first_not_of(" \t\r\n") == std::string::npos;
}

// Decodes each line of the stream; false when a line was no frame.
bool decode_stream(std::istream& in, const std::string& source, std::ostream& out,
                   std::ostream& err)
{
    bool all_frames = true;
    std::string line;
    for (unsigned number = 1; std::getline(in, line); ++number) {
        if (is_blank_line(line)) {
            continue;
        }
        CandumpRecord record;
        if (!parse_candump_line(line, record)) {
            err << source << ':' << number
                << ": not a CAN 2.0A frame in the candump log format: " << line << '\n';
            all_frames = false;
            continue;
        }
        out << format_candump_line(record.frame, record.interface_name) << "  "
            << describe_canopen_frame(record.frame) << '\n';
    }
    return all_frames;
}

}  // namespace

int decode_traces(const std::vector<std::string>& arguments, std::istream& in, std::ostream& out,
                  std::ostream& err)
{
    bool all_frames = true;
    if (arguments.empty()) {
        all_frames = decode_stream(in, "stdin", out, err);
    }
    for (const std::string& argument : arguments) {
        CanFrame frame;
        if (argument == "-") {
            all_frames = decode_stream(in, "stdin", out, err) && all_frames;
        } else if (argument.find('#') != std::string::npos && parse_frame_token(argument, frame)) {
            out << format_frame_token(frame) << "  " << describe_canopen_frame(frame) << '\n';
        } else {
            std::ifstream file(argument);
            if (!file) {
                err << argument << ": cannot open: " << std::strerror(errno) << '\n';
                return 2;
            }
            all_frames = decode_stream(file, argument, out, err) && all_frames;
        }
    }
    return all_frames ? 0 : 1;
}

}  // namespace zephrel::canopen::tools
