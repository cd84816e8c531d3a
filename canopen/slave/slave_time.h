// Time as a slave node sees it: microseconds on the caller's monotonic time line. The node
// never reads a clock itself; whoever drives it (a test, the slave ticker) passes the time in.
#pragma once

#include <chrono>

namespace zephrel::canopen {

using SlaveTime = std::chrono::microseconds;

}  // namespace zephrel::canopen
