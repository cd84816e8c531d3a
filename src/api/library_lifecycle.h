// What happens when the operating system loads the library into a process and unloads it.
#pragma once

namespace zephrel::api {

// Gives every global its initial value and prepares the IP controller.
void library_load();

// Stops a running IP worker, then releases the master libraries that were loaded.
void library_unload();

}  // namespace zephrel::api
