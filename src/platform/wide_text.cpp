#include "platform/wide_text.h"

namespace zephrel::platform {

namespace {

constexpr char32_t kReplacement = 0xFFFD;  // keeps the text readable where a code point was not

bool is_high_surrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The code point that starts at `text`, which is moved past it.
char32_t next_code_point(const wchar_t*& text)
{
    const auto unit = static_cast<char32_t>(*text++);
    if constexpr (sizeof(wchar_t) == 2) {
        const auto following = static_cast<char32_t>(*text);
        if (is_high_surrogate(unit) && is_low_surrogate(following)) {
            ++text;
            return 0x10000 + ((unit - 0xD800) << 10) + (following - 0xDC00);
        }
    }
    if (unit > 0x10FFFF || is_high_surrogate(unit) || is_low_surrogate(unit)) {
        return kReplacement;
    }
    return unit;
}

}  // namespace

std::string to_utf8(const wchar_t* text)
{
    std::string out;
    if (text == nullptr) {
        return out;
    }
    while (*text != L'\0') {
        const char32_t code = next_code_point(text);
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return out;
}

}  // namespace zephrel::platform
