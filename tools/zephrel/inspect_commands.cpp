// Looking at nodes without moving them: the nodes that answer, a node's identity and state,
// objects read and written by SDO, the status of several nodes live, traces decoded. None of
// these configures a drive's PDOs or writes its controlword of its own: on a real bus a drive
// under another controller's command carries on undisturbed. An SDO write writes what it is
// told, so on a real bus it is a motion command: a switched-on drive starts at a write of its
// controlword, mode, target position, velocity or torque, or of an object only its maker knows.
#include "cia402_status.h"
#include "commands.h"
#include "console.h"
#include "interruption.h"
#include "motion_gate.h"
#include "printable_excerpt.h"
#include "result_codes.h"
#include "zephrel.h"

#include "canopen/protocol/communication_objects.h"
#include "canopen/tools/trace_decoding.h"


#include <chrono>
#include <cstdio>
#include <iostream>
#include <thread>

namespace zephrel::cli {
namespace {

// A node that does not answer an SDO within the time-out: the master's result 26.
constexpr std::uint16_t kNoAnswer = 26;
// A scan waits this long for each node unless the options or the environment say otherwise.
constexpr std::uint32_t kScanSdoTimeoutMs = 100;

constexpr std::uint16_t kIdentityObject = 0x1018;
constexpr std::uint16_t kStatuswordObject = 0x6041;
constexpr std::uint16_t kModeDisplayObject = 0x6061;
constexpr std::uint16_t kPositionActualObject = 0x6064;
constexpr std::uint16_t kVelocityActualObject = 0x606C;

// The data types an object is read or written as.
struct DataType {
    const char* name;
    std::uint8_t size;
    bool is_signed;
};
constexpr DataType kDataTypes[] = {{"u8", 1, false},  {"u16", 2, false}, {"u32", 4, false},
                                   {"i8", 1, true},   {"i16", 2, true},  {"i32", 4, true}};

const DataType& data_type(const std::string& name)
{
    for (const DataType& type : kDataTypes) {
        if (name == type.name) {
            return type;
        }
    }
    throw UsageError("TYPE is one of u8 u16 u32 i8 i16 i32, not '" + printable_excerpt(name) + "'");
}

const DataType& unsigned_of_size(std::uint32_t size)
{
    return size <= 1 ? kDataTypes[0] : size == 2 ? kDataTypes[1] : kDataTypes[2];
}

std::int64_t as_signed(std::uint32_t value, std::uint8_t size)
{
    const unsigned bits = 8u * size;
    const std::uint32_t sign = 1u << (bits - 1);
    const std::uint32_t mask = bits == 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
    value &= mask;
    return (value & sign) != 0 ? static_cast<std::int64_t>(value) - (std::int64_t{1} << bits)
                               : static_cast<std::int64_t>(value);
}

std::string hex(std::uint32_t value, unsigned digits)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", static_cast<int>(digits), value);
    return text;
}

// "592 (0x0250, u16)"
std::string format_value(std::uint32_t value, const DataType& type)
{
    const std::uint32_t mask = type.size == 4 ? 0xFFFFFFFFu : (1u << (8u * type.size)) - 1;
    const std::int64_t number = type.is_signed ? as_signed(value, type.size) : (value & mask);
    return std::to_string(number) + " (" + hex(value & mask, 2u * type.size) + ", " + type.name +
           ")";
}

// "6041", "0x6041", "1018:2" or "0x1018:0x02": index and subindex in hexadecimal.
void parse_object(const std::string& word, std::uint16_t& index, std::uint8_t& subindex)
{
    const std::size_t colon = word.find(':');
    index = static_cast<std::uint16_t>(
        parse_hexadecimal(word.substr(0, colon), "the object's index", 0xFFFF));
    subindex = colon == std::string::npos
                   ? 0
                   : static_cast<std::uint8_t>(
                         parse_hexadecimal(word.substr(colon + 1), "the subindex", 0xFF));
}

void parse_node_range(const std::string& word, std::uint8_t& first, std::uint8_t& last)
{
    const std::size_t dash = word.find('-');
    first = static_cast<std::uint8_t>(parse_number(word.substr(0, dash), "--nodes", 1, 127));
    last = dash == std::string::npos
               ? first
               : static_cast<std::uint8_t>(parse_number(word.substr(dash + 1), "--nodes", first, 127));
}

std::string node_text(std::uint8_t node)
{
    return "node " + std::to_string(node);
}

}  // namespace

int run_list(const ToolOptions& options, Arguments& arguments)
{
    std::uint8_t first = 1;
    std::uint8_t last = 127;
    if (const auto range = arguments.take_value("nodes")) {
        parse_node_range(*range, first, last);
    }
    arguments.expect_no_more();
    Session session(options);
    if (!session.open(kScanSdoTimeoutMs)) {
        return kExitFailed;
    }
    unsigned answering = 0;
    bool failed = false;
    for (unsigned number = first; number <= last; ++number) {
        const auto node = static_cast<std::uint8_t>(number);
        const std::uint16_t result = session.add_drive(node, false);
        if (result == kNoAnswer) {
            continue;
        }
        if (result != 0) {
            std::cout << node_text(node) << ": " << describe_result(result) << '\n';
            failed = true;
            continue;
        }
        ++answering;
        std::cout << node_text(node) << ':';
        const struct {
            std::uint16_t index;
            std::uint8_t subindex;
            const char* label;
        } fields[] = {{canopen::kDeviceTypeObject, 0, "device type"},
                      {kIdentityObject, 1, "vendor"},
                      {kIdentityObject, 2, "product"},
                      {kIdentityObject, 3, "revision"}};
        const char* separator = " ";
        for (const auto& field : fields) {
            std::uint32_t value = 0;
            if (session.read_object(node, field.index, field.subindex, value) == 0) {
                std::cout << separator << field.label << ' ' << hex(value, 8);
                separator = ", ";
            }
        }
        std::cout << '\n';
    }
    std::cout << answering << (answering == 1 ? " node answers" : " nodes answer") << " on board "
              << unsigned{options.board} << " (nodes " << unsigned{first} << " to "
              << unsigned{last} << ")\n";
    return failed ? kExitFailed : kExitDone;
}

int run_info(const ToolOptions& options, Arguments& arguments)
{
    const std::uint8_t node = parse_u8(arguments.take_word("NODE"), "NODE");
    arguments.expect_no_more();
    Session session(options);
    if (!session.open() || session.add_drive(node) != 0) {
        return kExitFailed;
    }
    bool failed = false;
    const auto read = [&](std::uint16_t index, std::uint8_t subindex, std::uint32_t& value) {
        const std::uint16_t result = session.read_object(node, index, subindex, value);
        if (result != 0) {
            std::cout << "not read: " << describe_result(result) << '\n';
            failed = true;
        }
        return result == 0;
    };
    std::uint32_t value = 0;
    std::cout << node_text(node) << " on board " << unsigned{options.board} << '\n';
    std::cout << "  device type    0x1000     ";
    if (read(canopen::kDeviceTypeObject, 0, value)) {
        std::cout << hex(value, 8) << ": profile " << (value & 0xFFFF) << ", additional information "
                  << hex(value >> 16, 4) << '\n';
    }
    const char* identity[] = {"vendor ID", "product code", "revision", "serial number"};
    for (std::uint8_t subindex = 1; subindex <= 4; ++subindex) {
        char label[32];
        std::snprintf(label, sizeof label, "  %-14s 0x1018:%02X  ", identity[subindex - 1],
                      static_cast<unsigned>(subindex));
        std::cout << label;
        if (read(kIdentityObject, subindex, value)) {
            std::cout << hex(value, 8) << '\n';
        }
    }
    std::uint32_t mode = 0;
    std::cout << "  mode display   0x6061     ";
    if (read(kModeDisplayObject, 0, mode)) {
        std::cout << as_signed(mode, 1) << " (" << mode_name(static_cast<std::int8_t>(mode)) << ")\n";
    }
    std::cout << "  statusword     0x6041     ";
    if (read(kStatuswordObject, 0, value)) {
        std::cout << hex(value, 4) << ": "
                  << describe_statusword(static_cast<std::uint16_t>(value),
                                         static_cast<std::int8_t>(mode))
                  << '\n';
    }
    std::cout << "  position       0x6064     ";
    if (read(kPositionActualObject, 0, value)) {
        std::cout << as_signed(value, 4) << '\n';
    }
    return failed ? kExitFailed : kExitDone;
}

int run_sdo_read(const ToolOptions& options, Arguments& arguments)
{
    const std::uint8_t node = parse_u8(arguments.take_word("NODE"), "NODE");
    std::uint16_t index = 0;
    std::uint8_t subindex = 0;
    parse_object(arguments.take_word("OBJECT"), index, subindex);
    const DataType* type = arguments.has_words() ? &data_type(arguments.take_word("TYPE")) : nullptr;
    arguments.expect_no_more();
    Session session(options);
    if (!session.open() || session.add_drive(node) != 0) {
        return kExitFailed;
    }
    std::uint8_t data[8] = {};
    std::uint32_t length = 0;
    if (!session.check("Zephrel_SDOReadData(" + node_text(node) + ", " + object_name(index, subindex) + ")",
                       Zephrel_SDOReadData(session.board(), node, index, subindex, &length, data))) {
        return kExitFailed;
    }
    std::cout << node_text(node) << ' ' << object_name(index, subindex) << " = ";
    if (type == nullptr && length > 4) {
        std::cout << length << " bytes:";
        for (std::uint32_t i = 0; i < length && i < sizeof data; ++i) {
            char byte[4];
            std::snprintf(byte, sizeof byte, " %02X", static_cast<unsigned>(data[i]));
            std::cout << byte;
        }
        std::cout << '\n';
        return kExitDone;
    }
    std::uint32_t value = 0;
    for (std::uint32_t i = 0; i < length && i < 4; ++i) {
        value |= static_cast<std::uint32_t>(data[i]) << (8 * i);
    }
    const DataType& shown = type != nullptr ? *type : unsigned_of_size(length);
    std::cout << format_value(value, shown);
    if (length != shown.size) {
        std::cout << "; the node sent " << length << (length == 1 ? " byte" : " bytes");
    }
    std::cout << '\n';
    return kExitDone;
}

int run_sdo_write(const ToolOptions& options, Arguments& arguments)
{
    const std::uint8_t node = parse_u8(arguments.take_word("NODE"), "NODE");
    std::uint16_t index = 0;
    std::uint8_t subindex = 0;
    parse_object(arguments.take_word("OBJECT"), index, subindex);
    const DataType& type = data_type(arguments.take_word("TYPE"));
    const std::string value_word = arguments.take_word("VALUE");
    arguments.expect_no_more();
    const unsigned bits = 8u * type.size;
    const std::int64_t minimum = type.is_signed ? -(std::int64_t{1} << (bits - 1)) : 0;
    const std::int64_t maximum =
        type.is_signed ? (std::int64_t{1} << (bits - 1)) - 1 : (std::int64_t{1} << bits) - 1;
    const auto value =
        static_cast<std::uint32_t>(parse_number(value_word, "VALUE of " + std::string(type.name),
                                                minimum, maximum));
    if (!motion_allowed(options)) {
        return kExitUsage;
    }
    Session session(options);
    if (!session.open() || session.add_drive(node) != 0) {
        return kExitFailed;
    }
    if (!session.check("Zephrel_SDOWriteData(" + node_text(node) + ", " +
                           object_name(index, subindex) + ")",
                       session.write_object(node, index, subindex, value, type.size))) {
        return kExitFailed;
    }
    std::cout << node_text(node) << ' ' << object_name(index, subindex) << " = "
              << format_value(value, type) << " written\n";
    return kExitDone;
}

int run_watch(const ToolOptions& options, Arguments& arguments)
{
    const auto interval_word = arguments.take_value("interval");
    const auto interval = std::chrono::milliseconds(
        interval_word ? parse_number(*interval_word, "--interval", 10, 60000) : 500);
    const auto count_word = arguments.take_value("count");
    const std::uint32_t count = count_word ? parse_u32(*count_word, "--count") : 0;
    std::vector<std::uint8_t> nodes;
    while (arguments.has_words()) {
        nodes.push_back(parse_u8(arguments.take_word("NODE"), "NODE"));
    }
    arguments.expect_no_more();
    if (nodes.empty()) {
        throw UsageError("NODE is missing");
    }
    Session session(options);
    if (!session.open()) {
        return kExitFailed;
    }
    for (const std::uint8_t node : nodes) {
        if (session.add_drive(node) != 0) {
            return kExitFailed;
        }
    }
    const bool terminal = standard_output_is_terminal();
    catch_interrupts();
    for (std::uint32_t round = 0; (count == 0 || round < count) && !interrupted(); ++round) {
        if (terminal && round > 0) {
            std::cout << "\033[" << nodes.size() << 'A';  // back to the first node's line
        }
        for (const std::uint8_t node : nodes) {
            std::uint32_t statusword = 0;
            std::uint32_t mode = 0;
            std::uint32_t position = 0;
            std::uint32_t velocity = 0;
            std::uint16_t result = session.read_object(node, kStatuswordObject, 0, statusword);
            for (const auto& [index, value] :
                 {std::pair{kModeDisplayObject, &mode}, std::pair{kPositionActualObject, &position},
                  std::pair{kVelocityActualObject, &velocity}}) {
                if (result == 0) {
                    result = session.read_object(node, index, 0, *value);
                }
            }
            char line[160];
            if (result != 0) {
                std::snprintf(line, sizeof line, "node %-3u not read: %s", unsigned{node},
                              describe_result(result).c_str());
            } else {
                std::snprintf(line, sizeof line,
                              "node %-3u %-22s statusword 0x%04X  mode %-3d position %-11lld "
                              "velocity %lld",
                              unsigned{node},
                              state_name(drive_state(static_cast<std::uint16_t>(statusword))),
                              statusword, static_cast<int>(as_signed(mode, 1)),
                              static_cast<long long>(as_signed(position, 4)),
                              static_cast<long long>(as_signed(velocity, 4)));
            }
            std::cout << line << (terminal ? "\033[K\n" : "\n");
        }
        std::cout << std::flush;
        const auto until = std::chrono::steady_clock::now() + interval;
        while ((count == 0 || round + 1 < count) && !interrupted() &&
               std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    return kExitDone;
}

int run_decode(const ToolOptions&, Arguments& arguments)
{
    std::vector<std::string> sources;
    while (arguments.has_words()) {
        sources.push_back(arguments.take_word("FILE"));
    }
    arguments.expect_no_more();
    return canopen::tools::decode_traces(sources, std::cin, std::cout, std::cerr);
}

}  // namespace zephrel::cli
