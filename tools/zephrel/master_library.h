// The master library that libzephrel.so loaded, reached beside the library for what its
// exports do not offer: the operations (NMT commands, emergencies) and the control interface
// (the simulated network, the heartbeats the master heard). Found at run time, in the very
// library that libzephrel.so uses, so that the tool does not need the master libraries to
// start and runs on a real interface with any master library; what a foreign master library
// does not export is null.
#pragma once

#include <cstdint>

namespace zephrel::cli {

// Null when the master library of `master_type` is not loaded (before Zephrel_InitMaster).
void* loaded_master_library(std::uint8_t master_type);

// The master operation `name` ("NMTChangeState", exported as Tolvane_... or Nimbrel_...).
void* master_operation(std::uint8_t master_type, const char* name);
// The control `name` ("SetDriveType", exported as TolvaneSim_... or NimbrelSim_...).
void* master_control(std::uint8_t master_type, const char* name);

template <typename Function>
Function master_operation_as(std::uint8_t master_type, const char* name)
{
    return reinterpret_cast<Function>(master_operation(master_type, name));
}

template <typename Function>
Function master_control_as(std::uint8_t master_type, const char* name)
{
    return reinterpret_cast<Function>(master_control(master_type, name));
}

}  // namespace zephrel::cli
