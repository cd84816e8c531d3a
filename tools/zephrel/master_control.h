// The master library's control interface (masters/sim_master.h), found at run time in the very
// master library that libzephrel.so loaded: the tool needs no master library to start, and a
// foreign master library, which offers no such interface, leaves each control missing.
#pragma once

#include <cstdint>

namespace zephrel::cli {

// The control `name` ("SetDriveType") of the master library of `master_type`, as a function
// of type Function; null when the library is not loaded or does not offer it.
void* master_control_address(std::uint8_t master_type, const char* name);

template <typename Function>
Function master_control(std::uint8_t master_type, const char* name)
{
    return reinterpret_cast<Function>(master_control_address(master_type, name));
}

}  // namespace zephrel::cli
