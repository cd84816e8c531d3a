// Runs the built zephrel tool as a user does, with exact words (blanks, newlines and empty words
// included, which a CMake list cannot carry) and an environment of the test's choosing, and
// gives back what it printed in the form of the cases in expected/.
#pragma once

#include <string>
#include <vector>

namespace zephrel::testing {

// The tool run with `arguments`, in the test's environment without any ZEPHREL_ variable and
// with each NAME=VALUE of `environment` added. What it printed: standard output without its
// progress lines (those that start with "... "), "--- stderr", standard error, then
// "--- exit status N".
std::string run_tool(const std::vector<std::string>& arguments,
                     const std::vector<std::string>& environment = {});

// "--- stderr\n" + errors + "--- exit status N\n": a run that printed nothing on standard output.
std::string refused(const std::string& errors, int status);

}  // namespace zephrel::testing
