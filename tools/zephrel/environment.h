// Setting the process's environment variables, which the master library reads when a board is
// first set up (environment_posix.cpp, environment_win32.cpp).
#pragma once

namespace zephrel::cli {

// Sets name to value; when keep_existing, a variable that is set already keeps its value.
void set_environment_variable(const char* name, const char* value, bool keep_existing = false);

}  // namespace zephrel::cli
