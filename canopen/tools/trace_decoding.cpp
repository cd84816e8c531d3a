#include "canopen/tools/trace_decoding.h"

#include "canopen/can/candump_format.h"
#include "canopen/tools/canopen_decoder.h"
#include "canopen/tools/pdo_mappings.h"
#include "canopen/tools/printable_text.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <istream>
#include <ostream>

namespace zephrel::canopen::tools {
namespace {

using namespace can;

// In the order of their exit status; CannotWrite ends the decoding, as nothing more gets out.
enum class Outcome { AllFrames, NotAFrame, CannotRead, CannotWrite };

Outcome worse(Outcome a, Outcome b)
{
    return static_cast<int>(a) > static_cast<int>(b) ? a : b;
}

bool is_blank_line(const std::string& line)
{
    return line.find_first_not_of(" \t\r\n") == std::string::npos;
}

// Why a line or an argument that read_logged_frame refused is no frame.
const char* why_not_a_frame(const std::string& text, const char* otherwise)
{
    return holds_can_fd_frame(text) ? "CAN FD is not supported" : otherwise;
}

// ": " and the system's text of a failed call's errno, or nothing when the call set none (a
// stream need not say why it failed).
std::string reason_of(int error)
{
    return error != 0 ? std::string(": ") + std::strerror(error) : std::string();
}

Outcome output_failed(std::ostream& err, int error)
{
    err << "cannot write the decoded frames" << reason_of(error) << '\n';
    return Outcome::CannotWrite;
}

// The frame's meaning, a PDO's payload read by the mapping the trace showed before it.
std::string meaning_of(const LoggedFrame& frame, PdoMappings& mappings)
{
    CanFrame data_frame;
    if (!as_data_frame(frame, data_frame)) {
        return describe_logged_frame(frame);
    }
    mappings.learn(data_frame);
    return mappings.describe(data_frame).value_or(describe_canopen_frame(data_frame));
}

// The frame as the log format writes it, then its meaning; CannotWrite (reported) when the
// output took it no more.
Outcome print(const LoggedFrame& frame, PdoMappings& mappings, std::ostream& out, std::ostream& err)
{
    errno = 0;
    out << format_logged_line(frame) << "  " << meaning_of(frame, mappings) << '\n';
    return out ? Outcome::AllFrames : output_failed(err, errno);
}

Outcome decode_stream(std::istream& in, const std::string& source, PdoMappings& mappings,
                      std::ostream& out, std::ostream& err)
{
    Outcome outcome = Outcome::AllFrames;
    bool after_error_frame = false;
    std::string line;
    unsigned number = 1;
    for (errno = 0; std::getline(in, line); ++number, errno = 0) {
        // candump -e continues an error frame's line with its details, indented by a tab.
        if (is_blank_line(line) || (after_error_frame && line.front() == '\t')) {
            continue;
        }
        LoggedFrame frame;
        if (!read_logged_frame(line, frame)) {
            err << source << ':' << number << ": "
                << why_not_a_frame(line, "not a CAN frame as candump writes one") << ": "
                << printable_excerpt(line) << '\n';
            outcome = Outcome::NotAFrame;
            after_error_frame = false;
            continue;
        }
        after_error_frame = frame.kind == LoggedFrame::Kind::Error;
        if (print(frame, mappings, out, err) == Outcome::CannotWrite) {
            return Outcome::CannotWrite;
        }
    }
    // A folder opens as a file on some systems, and only reading it fails.
    if (in.bad()) {
        err << source << ": cannot read" << reason_of(errno) << '\n';
        return Outcome::CannotRead;
    }
    return outcome;
}

Outcome decode_argument(const std::string& argument, std::istream& in, PdoMappings& mappings,
                        std::ostream& out, std::ostream& err)
{
    if (argument == "-") {
        return decode_stream(in, "stdin", mappings, out, err);
    }
    std::ifstream file(argument);
    if (file) {
        return decode_stream(file, argument, mappings, out, err);
    }
    const int open_error = errno;
    if (argument.find('#') != std::string::npos) {
        LoggedFrame frame;
        if (!read_logged_frame(argument, frame)) {
            err << printable_excerpt(argument) << ": "
                << why_not_a_frame(argument, "not a CAN frame (ID#DATA, ID#R, ID#R<DLC>)") << '\n';
            return Outcome::NotAFrame;
        }
        return print(frame, mappings, out, err);
    }
    err << argument << ": cannot open: " << std::strerror(open_error) << '\n';
    return Outcome::CannotRead;
}

}  // namespace

int decode_traces(const std::vector<std::string>& arguments, std::istream& in, std::ostream& out,
                  std::ostream& err)
{
    Outcome outcome = Outcome::AllFrames;
    // What the arguments show of the PDOs' configuration holds for the ones after them.
    PdoMappings mappings;
    if (arguments.empty()) {
        outcome = decode_stream(in, "stdin", mappings, out, err);
    }
    for (auto argument = arguments.begin();
         argument != arguments.end() && outcome != Outcome::CannotWrite; ++argument) {
        outcome = worse(outcome, decode_argument(*argument, in, mappings, out, err));
    }
    // What the output still holds fails only when it is written out, e.g. on a full disk.
    if (outcome != Outcome::CannotWrite) {
        errno = 0;
        if (!out.flush()) {
            outcome = output_failed(err, errno);
        }
    }
    switch (outcome) {
    case Outcome::AllFrames: return 0;
    case Outcome::NotAFrame: return 1;
    case Outcome::CannotRead:
    case Outcome::CannotWrite: return 2;
    }
    return 2;
}

}  // namespace zephrel::canopen::tools
