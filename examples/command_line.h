// What every example program answers the same way on its command line: --help prints its
// usage and --version the project's version, on standard output with exit status 0, wherever
// they stand; an argument that starts with '-' and is none of the program's own options is
// refused with exit status 2, so that a mistyped option is never taken for a node or a folder.
#pragma once

// The exit status of a command line the program refuses.
constexpr int kUsageExitStatus = 2;

// Prints the usage (for --help) or the version (for --version) when the command line holds
// either, the first of them that stands on it; true when it did and the program is to end
// with status 0. `usage` follows "usage: " and may run over several lines.
bool answer_help_or_version(int argc, char** argv, const char* program, const char* usage);

// True for an argument that is an option rather than a value: '-' and at least one more
// character.
bool is_option(const char* argument);

// Says on standard error that the option is unknown and where the usage is; returns
// kUsageExitStatus.
int refuse_unknown_option(const char* program, const char* option);
