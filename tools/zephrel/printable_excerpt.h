// Outside text (a command-line word, an option's value, an interface name) made fit to stand
// inside one of the tool's one-line messages, with the escapes the decoder uses too; the tool's
// messages carry shorter excerpts than the decoder's lines.
#pragma once

#include "canopen/tools/printable_text.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace zephrel {

constexpr std::size_t kExcerptLimit = 64;

inline std::string printable_excerpt(std::string_view text, std::size_t limit = kExcerptLimit)
{
    return canopen::tools::printable_excerpt(text, limit);
}

}  // namespace zephrel
