#include "canopen/tools/printable_text.h"

namespace zephrel::canopen::tools {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// One byte of the text as it is printed.
std::string printable_byte(unsigned char byte)
{
    switch (byte) {
    case '\n': return "\\n";
    case '\t': return "\\t";
    case '\r': return "\\r";
    case '\\': return "\\\\";
    default: break;
    }
    if (byte >= 0x20 && byte < 0x7F) {
        return std::string(1, static_cast<char>(byte));
    }
    return std::string{'\\', 'x', kHexDigits[byte >> 4], kHexDigits[byte & 0xF]};
}

}  // namespace

std::string printable_excerpt(std::string_view text, std::size_t max_length)
{
    std::string printed;
    for (const char c : text) {
        const std::string piece = printable_byte(static_cast<unsigned char>(c));
        if (printed.size() + piece.size() > max_length) {
            return printed + "...";
        }
        printed += piece;
    }
    return printed;
}

}  // namespace zephrel::canopen::tools
