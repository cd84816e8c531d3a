// Conversion of the platform layer's wide-character texts for hosts whose system calls take
// UTF-8 (POSIX, where wchar_t holds UTF-32 code points).
#pragma once

#include <string>

namespace zephrel::platform {

std::string to_utf8(const wchar_t* text);

}  // namespace zephrel::platform
