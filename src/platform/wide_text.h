// Conversion of the platform layer's wide-character texts for hosts whose system calls take
// UTF-8 (POSIX, where wchar_t holds UTF-32 code points), and of the test platform's file names
// on Windows too, where wchar_t holds UTF-16 (a code point above U+FFFF is a surrogate pair).
#pragma once

#include <string>

namespace zephrel::platform {

// What is no code point (a surrogate that is not half of a pair, a value above U+10FFFF)
// becomes U+FFFD.
std::string to_utf8(const wchar_t* text);
// The other way, for the system's own texts; a byte that is no UTF-8 becomes U+FFFD.
std::wstring from_utf8(const std::string& text);

}  // namespace zephrel::platform
