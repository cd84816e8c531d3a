// Conversion of the platform layer's wide-character texts for hosts whose system calls take
// and give UTF-8 (POSIX, where wchar_t holds UTF-32 code points).
#pragma once

#include <string>

namespace zephrel::platform {

std::string to_utf8(const wchar_t* text);
// The other way, for the system's own texts; a byte that is no UTF-8 becomes U+FFFD.
std::wstring from_utf8(const std::string& text);

}  // namespace zephrel::platform
