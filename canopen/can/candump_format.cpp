#include "canopen/can/candump_format.h"

#include <cstdio>

namespace zephrel::canopen::can {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

int hex_value(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view trim(std::string_view text)
{
    while (!text.empty() && is_blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && is_blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// The next blank-separated field; empty when there is none.
std::string_view next_field(std::string_view& text)
{
    text = trim(text);
    std::size_t end = 0;
    while (end < text.size() && !is_blank(text[end])) {
        ++end;
    }
    const std::string_view field = text.substr(0, end);
    text.remove_prefix(end);
    return field;
}

bool parse_digits(std::string_view digits, std::uint64_t& value)
{
    if (digits.empty() || digits.size() > 19) {
        return false;
    }
    value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return true;
}

// "(seconds.fraction)" with up to six fraction digits, as microseconds.
bool parse_time_stamp(std::string_view field, std::uint64_t& time_us)
{
    if (field.size() < 3 || field.front() != '(' || field.back() != ')') {
        return false;
    }
    field = field.substr(1, field.size() - 2);
    const std::size_t dot = field.find('.');
    std::uint64_t seconds = 0;
    std::uint64_t fraction = 0;
    if (dot == std::string_view::npos) {
        return false;
    }
    const std::string_view fraction_digits = field.substr(dot + 1);
    if (!parse_digits(field.substr(0, dot), seconds) || fraction_digits.size() > 6 ||
        !parse_digits(fraction_digits, fraction)) {
        return false;
    }
    for (std::size_t i = fraction_digits.size(); i < 6; ++i) {
        fraction *= 10;
    }
    time_us = seconds * 1000000u + fraction;
    return true;
}

// candump writes an error frame with SocketCAN's error flag (kErrorFrameFlag) in its eight
// identifier digits.
constexpr std::uint32_t kExtendedIdMask = 0x1FFFFFFF;
constexpr std::uint32_t kStandardIdMask = 0x7FF;
constexpr std::uint8_t kErrorFrameLength = 8;

bool parse_hex(std::string_view digits, std::uint32_t& value)
{
    if (digits.empty() || digits.size() > 8) {
        return false;
    }
    value = 0;
    for (char c : digits) {
        const int digit = hex_value(c);
        if (digit < 0) {
            return false;
        }
        value = value * 16 + static_cast<std::uint32_t>(digit);
    }
    return true;
}

// Up to three digits for an 11-bit identifier, eight for a 29-bit one or an error frame's
// classes.
bool read_identifier(std::string_view digits, LoggedFrame& frame)
{
    std::uint32_t id = 0;
    if ((digits.size() > 3 && digits.size() != 8) || !parse_hex(digits, id)) {
        return false;
    }
    if (digits.size() <= 3) {
        frame.id = id;
        return id <= kStandardIdMask;
    }
    if ((id & kErrorFrameFlag) != 0) {
        frame.kind = LoggedFrame::Kind::Error;
        frame.id = id & kExtendedIdMask;  // the classes, without the flag
        return id <= (kErrorFrameFlag | kExtendedIdMask);
    }
    frame.extended = true;
    frame.id = id;
    return id <= kExtendedIdMask;
}

// Data bytes as two hex digits each, with nothing between them ("0102").
bool read_packed_bytes(std::string_view text, LoggedFrame& frame)
{
    if (text.size() % 2 != 0 || text.size() > 16) {
        return false;
    }
    frame.length = static_cast<std::uint8_t>(text.size() / 2);
    for (std::size_t i = 0; i < frame.length; ++i) {
        std::uint32_t byte = 0;
        if (!parse_hex(text.substr(2 * i, 2), byte)) {
            return false;
        }
        frame.data[i] = static_cast<std::uint8_t>(byte);
    }
    return true;
}

// "ID#DATA", "ID#R" or "ID#R<DLC>"; "ID##..." (CAN FD) is refused.
bool read_token(std::string_view token, LoggedFrame& frame)
{
    const std::size_t hash = token.find('#');
    if (hash == std::string_view::npos) {
        return false;
    }
    LoggedFrame parsed;
    if (!read_identifier(token.substr(0, hash), parsed)) {
        return false;
    }
    const std::string_view data = token.substr(hash + 1);
    if (!data.empty() && (data.front() == 'R' || data.front() == 'r')) {
        if (parsed.kind == LoggedFrame::Kind::Error || data.size() > 2 ||
            (data.size() == 2 && (data[1] < '0' || data[1] > '8'))) {
            return false;
        }
        parsed.kind = LoggedFrame::Kind::Remote;
        parsed.length = data.size() == 2 ? static_cast<std::uint8_t>(data[1] - '0') : 0;
    } else if (!read_packed_bytes(data, parsed) ||
               (parsed.kind == LoggedFrame::Kind::Error && parsed.length != kErrorFrameLength)) {
        return false;
    }
    frame = parsed;
    return true;
}

bool starts_with(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

// The default output behind the interface name: "123   [2]  01 02", "123   [8]  remote
// request", an error frame's "ERRORFRAME ..." or candump -a's "'..'" after the bytes.
bool read_default_output(std::string_view id_field, std::string_view rest, LoggedFrame& frame)
{
    if (!read_identifier(id_field, frame)) {
        return false;
    }
    const std::string_view count = next_field(rest);
    std::uint64_t length = 0;
    if (count.size() < 3 || count.front() != '[' || count.back() != ']' ||
        !parse_digits(count.substr(1, count.size() - 2), length) || length > 8) {
        return false;
    }
    frame.length = static_cast<std::uint8_t>(length);
    rest = trim(rest);
    if (starts_with(rest, "remote request")) {
        if (frame.kind == LoggedFrame::Kind::Error) {
            return false;
        }
        frame.kind = LoggedFrame::Kind::Remote;
        return trim(rest.substr(std::string_view("remote request").size())).empty();
    }
    for (std::uint8_t i = 0; i < frame.length; ++i) {
        const std::string_view byte_field = next_field(rest);
        std::uint32_t byte = 0;
        if (byte_field.size() != 2 || !parse_hex(byte_field, byte)) {
            return false;
        }
        frame.data[i] = static_cast<std::uint8_t>(byte);
    }
    rest = trim(rest);
    if (frame.kind == LoggedFrame::Kind::Error && frame.length != kErrorFrameLength) {
        return false;
    }
    return rest.empty() || rest.front() == '\'' ||
           (frame.kind == LoggedFrame::Kind::Error && starts_with(rest, "ERRORFRAME"));
}

// "(seconds.micros) "
std::string time_stamp_of(std::uint64_t time_us)
{
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "(%llu.%06llu) ", static_cast<unsigned long long>(time_us / 1000000u),
                  static_cast<unsigned long long>(time_us % 1000000u));
    return stamp;
}

// The interface name as one field of the line.
std::string interface_field(std::string_view interface_name)
{
    std::string field = interface_name.empty() ? "can" : "";
    for (char c : interface_name) {
        field += static_cast<unsigned char>(c) <= ' ' || c == 0x7F ? '_' : c;
    }
    return field;
}

}  // namespace

std::string format_frame_token(const CanFrame& frame)
{
    LoggedFrame logged;
    logged.id = frame.id & kStandardIdMask;
    logged.length = frame.length;
    logged.data = frame.data;
    return format_logged_token(logged);
}

namespace {

// "(seconds.micros) interface " of a line.
std::string line_head(std::uint64_t time_us, std::string_view interface_name)
{
    std::string line = time_stamp_of(time_us);
    line += interface_field(interface_name);
    line += ' ';
    return line;
}

}  // namespace

std::string format_candump_line(const CanFrame& frame, std::string_view interface_name)
{
    return line_head(frame.time_us, interface_name) + format_frame_token(frame);
}

std::string format_candump_line(const CanErrorFrame& frame, std::string_view interface_name)
{
    return line_head(frame.time_us, interface_name) + format_error_frame_token(frame);
}

bool parse_frame_token(std::string_view token, CanFrame& frame)
{
    LoggedFrame logged;
    return read_token(token, logged) && as_data_frame(logged, frame);
}

bool parse_candump_line(std::string_view line, CandumpRecord& record)
{
    const std::string_view stamp = next_field(line);
    const std::string_view interface_name = next_field(line);
    const std::string_view token = next_field(line);
    if (!trim(line).empty() || token.empty()) {
        return false;
    }
    CandumpRecord parsed;
    std::uint64_t time_us = 0;
    if (!parse_time_stamp(stamp, time_us) || !parse_frame_token(token, parsed.frame)) {
        return false;
    }
    parsed.frame.time_us = time_us;
    parsed.interface_name = std::string(interface_name);
    record = std::move(parsed);
    return true;
}

bool read_logged_frame(std::string_view line, LoggedFrame& frame)
{
    std::string_view rest = line;
    std::string_view field = next_field(rest);
    bool has_time = false;
    std::uint64_t time_us = 0;
    if (!field.empty() && field.front() == '(') {
        if (!parse_time_stamp(field, time_us)) {
            return false;
        }
        has_time = true;
        field = next_field(rest);
    }
    if (field.empty()) {
        return false;
    }
    LoggedFrame parsed;
    if (field.find('#') != std::string_view::npos) {
        // A frame alone, as cansend takes it.
        if (has_time || !trim(rest).empty() || !read_token(field, parsed)) {
            return false;
        }
        frame = parsed;
        return true;
    }
    const std::string_view interface_name = field;
    field = next_field(rest);
    const bool log_format = field.find('#') != std::string_view::npos;
    if (log_format ? !trim(rest).empty() || !read_token(field, parsed)
                   : !read_default_output(field, rest, parsed)) {
        return false;
    }
    parsed.has_time = has_time;
    parsed.time_us = time_us;
    parsed.interface_name = std::string(interface_name);
    frame = std::move(parsed);
    return true;
}

std::string format_logged_token(const LoggedFrame& frame)
{
    std::string token;
    const bool eight_digits = frame.extended || frame.kind == LoggedFrame::Kind::Error;
    const std::uint32_t id = frame.kind == LoggedFrame::Kind::Error ? frame.id | kErrorFrameFlag : frame.id;
    for (int shift = eight_digits ? 28 : 8; shift >= 0; shift -= 4) {
        token += kHexDigits[(id >> shift) & 0xF];
    }
    token += '#';
    if (frame.kind == LoggedFrame::Kind::Remote) {
        token += 'R';
        if (frame.length != 0) {
            token += kHexDigits[frame.length & 0xF];
        }
        return token;
    }
    const std::uint8_t length = frame.length > 8 ? 8 : frame.length;
    for (std::uint8_t i = 0; i < length; ++i) {
        token += kHexDigits[frame.data[i] >> 4];
        token += kHexDigits[frame.data[i] & 0xF];
    }
    return token;
}

bool holds_can_fd_frame(std::string_view line)
{
    for (std::string_view field = next_field(line); !field.empty(); field = next_field(line)) {
        const std::size_t hashes = field.find("##");
        std::uint32_t id = 0;
        if (hashes != std::string_view::npos && parse_hex(field.substr(0, hashes), id)) {
            return true;
        }
    }
    return false;
}

std::string format_logged_line(const LoggedFrame& frame)
{
    std::string line = frame.has_time ? time_stamp_of(frame.time_us) : "";
    if (frame.has_time || !frame.interface_name.empty()) {
        line += interface_field(frame.interface_name) + ' ';
    }
    return line + format_logged_token(frame);
}

bool as_data_frame(const LoggedFrame& logged, CanFrame& frame)
{
    if (logged.kind != LoggedFrame::Kind::Data || logged.extended) {
        return false;
    }
    CanFrame data_frame;
    data_frame.id = static_cast<std::uint16_t>(logged.id);
    data_frame.length = logged.length;
    data_frame.data = logged.data;
    data_frame.time_us = logged.time_us;
    frame = data_frame;
    return true;
}

}  // namespace zephrel::canopen::can
