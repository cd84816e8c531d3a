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

}  // namespace

std::string format_frame_token(const CanFrame& frame)
{
    std::string token;
    token.reserve(4 + 16);
    token += kHexDigits[(frame.id >> 8) & 0x7];
    token += kHexDigits[(frame.id >> 4) & 0xF];
    token += kHexDigits[frame.id & 0xF];
    token += '#';
    const std::uint8_t length = frame.length > 8 ? 8 : frame.length;
    for (std::uint8_t i = 0; i < length; ++i) {
        token += kHexDigits[frame.data[i] >> 4];
        token += kHexDigits[frame.data[i] & 0xF];
    }
    return token;
}

namespace {

// "(seconds.micros) interface " of a line.
std::string line_head(std::uint64_t time_us, std::string_view interface_name)
{
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "(%llu.%06llu) ", static_cast<unsigned long long>(time_us / 1000000u),
                  static_cast<unsigned long long>(time_us % 1000000u));
    std::string line = stamp;
    if (interface_name.empty()) {
        line += "can";
    }
    for (char c : interface_name) {
        line += static_cast<unsigned char>(c) <= ' ' || c == 0x7F ? '_' : c;
    }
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
    const std::size_t hash = token.find('#');
    // More than three identifier digits would be an extended identifier.
    if (hash == std::string_view::npos || hash == 0 || hash > 3) {
        return false;
    }
    unsigned id = 0;
    for (char c : token.substr(0, hash)) {
        const int digit = hex_value(c);
        if (digit < 0) {
            return false;
        }
        id = id * 16 + static_cast<unsigned>(digit);
    }
    const std::string_view data = token.substr(hash + 1);
    // "#" after the hash marks CAN FD, "R" a remote frame.
    if (id > 0x7FF || data.size() % 2 != 0 || data.size() > 16) {
        return false;
    }
    CanFrame parsed;
    parsed.id = static_cast<std::uint16_t>(id);
    parsed.length = static_cast<std::uint8_t>(data.size() / 2);
    for (std::size_t i = 0; i < parsed.length; ++i) {
        const int high = hex_value(data[2 * i]);
        const int low = hex_value(data[2 * i + 1]);
        if (high < 0 || low < 0) {
            return false;
        }
        parsed.data[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    frame = parsed;
    return true;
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

}  // namespace zephrel::canopen::can
