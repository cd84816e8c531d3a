// Outside text (a command-line word, an option's value, an interface name, a line of a file)
// made fit to stand inside a one-line message: a control byte, a byte that is not printable
// ASCII and the backslash are written as C escapes (\n, \t, \r, \\, \xNN), so that the text can
// neither split the message nor hide in it, and a text longer than `limit` bytes is cut there
// and ends in "...", so that a message stays a line whatever it was given. Not the tool's own:
// anything that repeats outside text in a message may use it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zephrel {

constexpr std::size_t kExcerptLimit = 64;

std::string printable_excerpt(std::string_view text, std::size_t limit = kExcerptLimit);

}  // namespace zephrel
