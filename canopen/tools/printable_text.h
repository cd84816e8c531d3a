// Text that came from outside (a line of a trace, a command-line argument) as a message may show
// it: a terminal must not take its bytes for commands (an escape sequence can retitle or clear
// it), and a line of a megabyte must not fill the screen.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zephrel::canopen::tools {

// How much of a bad line a message shows.
constexpr std::size_t kExcerptLength = 80;

// The text with C's escapes for what a terminal would not print as it is: \n, \t, \r, \\ for
// the backslash itself, \xNN for every other control byte and every byte from 0x7F up. When
// that is longer than `max_length` characters, as much as fits (no escape cut in half) and
// "...".
std::string printable_excerpt(std::string_view text, std::size_t max_length = kExcerptLength);

}  // namespace zephrel::canopen::tools
