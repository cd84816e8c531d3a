// What happens when the operating system loads the library into a process and unloads it.
#pragma once

#include <cstdint>

namespace zephrel::api {

// Gives every global its initial value and prepares the IP controller.
void library_load();

// Stops a running IP worker, removes the library's event handlers from every board still
// initialised, then releases the master libraries that were loaded.
void library_unload();

// What must happen before the master libraries' own state goes at process exit: the IP worker
// stopped and joined, the event handlers removed. Once done, library_unload does not repeat it.
void library_exit();

// Called once a board is initialised, when the state of the master library of master_type
// exists. The shared library sets it to register library_exit for process exit then, once for
// each master type, so that it runs before that master library's static state is destroyed
// (constructed earlier, destroyed later); the unit tests leave it unset.
extern void (*arrange_exit)(std::uint8_t master_type);
void master_initialised(std::uint8_t master_type);

}  // namespace zephrel::api
