// The meaning of every result code of the library's functions, as docs/result_codes.tsv lists
// them; the table is generated from that file when the tool is built.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zephrel::cli {

struct ResultCodeRange {
    std::uint16_t first;
    std::uint16_t last;
    const char* meaning;
};

extern const ResultCodeRange kResultCodeRanges[];
extern const std::size_t kResultCodeRangeCount;

// "20 (master library: the node aborted ...)"; a code the table lacks reads "N (no meaning
// listed for this code)".
std::string describe_result(std::uint16_t code);

}  // namespace zephrel::cli
