// The master library that libzephrel has loaded, reached without loading one of its own: the
// simulated network's controls must act on the very library that drives the board. Each
// platform finds loaded libraries its own way (loaded_master_library_posix.cpp, _win32.cpp).
#pragma once

#include <cstdint>

namespace zephrel::cli {

// The loaded master library of master_type (ZEPHREL_MASTER_TOLVANE or ..._NIMBRELW): the one
// in libzephrel's own folder first, else one of its file name loaded from elsewhere; nullptr
// when none is loaded.
void* loaded_master_library(std::uint8_t master_type);

// The address of the function the library exports under name; nullptr when it has none.
void* exported_function(void* library, const char* name);

}  // namespace zephrel::cli
