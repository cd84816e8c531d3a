// A master board's life: the master library it runs on, started and shut down.
#pragma once

#include <cstdint>

namespace zephrel::master {

// Loads the master library of master_type when needed, initialises the board and installs the
// emergency handler; a board already initialised is left as it is.
std::uint16_t init_master(std::uint8_t master_type, std::uint8_t board, std::uint32_t setting);

// Removes the board's event handlers, shuts the board's master down and marks the board shut
// down; the caller has stopped interpolated motion first.
std::uint16_t shutdown_master(std::uint8_t board);

// Installs no handler in place of each one the library installs (emergency, NMT error,
// boot-up, sync-group stop), so that the master library calls no code of the library once it
// is shut down or unloaded. Results are not looked at.
void remove_event_handlers(std::uint8_t board);

// remove_event_handlers for every board that is initialised.
void remove_all_event_handlers();

}  // namespace zephrel::master
