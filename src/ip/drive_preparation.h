// What the worker does to the drives of a command around streaming it: interpolated position
// mode and power on before the first command, exit_ip after the last one.
#pragma once

#include "ip/ip_command.h"

#include <cstdint>

namespace zephrel::ip {

// Every axis pre-operational, into mode 7, then started again once its mode reads back.
// Returns 1 at the first axis whose mode could not be written or read, else 0.
std::uint16_t prepare_drives(const IPCommand& command);

// Every axis switched on; the results are not looked at.
std::uint16_t power_drives(const IPCommand& command);

// exit_ip for every axis; the first that fails is started again and ends the release with 1.
std::uint16_t release_drives(const IPCommand& command);

}  // namespace zephrel::ip
