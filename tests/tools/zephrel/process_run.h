// Running a program to its end with its standard output and standard error caught, each
// platform its own way (process_run_posix.cpp, process_run_win32.cpp).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace zephrel::testing {

struct ProcessRun {
    std::string output;
    std::string errors;
    int exit_status;  // 128 + the signal's number for a program that a signal ended
};

// words[0] (a path) run with words as its arguments, each passed exactly as given, in the test's
// environment without any ZEPHREL_ variable and with each NAME=VALUE of `environment` added,
// with no standard input. Throws std::runtime_error when it cannot be started.
ProcessRun run_process(const std::vector<std::string>& words,
                       const std::vector<std::string>& environment);

// The longest word a test can pass: Windows' command line holds 32767 characters in all.
extern const std::size_t kLongestWord;

}  // namespace zephrel::testing
