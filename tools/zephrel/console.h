// What the tool needs of the console it prints to, the same on every platform
// (console_posix.cpp, console_win32.cpp).
#pragma once

namespace zephrel::cli {

// Standard output and standard error end their lines in "\n" alone, as on POSIX systems, and
// not in the "\r\n" that Windows' text mode would make of it. Call before anything is printed.
void use_plain_line_ends();

// Whether standard output is a terminal (where a line may be rewritten in place).
bool standard_output_is_terminal();
bool standard_error_is_terminal();
bool standard_input_is_terminal();

}  // namespace zephrel::cli
