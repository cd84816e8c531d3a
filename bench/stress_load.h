// A machine kept busy while a benchmark measures: stress-ng with one CPU worker on every core,
// started as a child process and ended by its process id. Install it with
// `apt-get install stress-ng` (Debian); without it the benchmark says so and runs idle.
#pragma once

#include <sys/types.h>

namespace zephrel::bench {

class StressLoad {
public:
    StressLoad() = default;
    ~StressLoad() { stop(); }
    StressLoad(const StressLoad&) = delete;
    StressLoad& operator=(const StressLoad&) = delete;

    // False when stress-ng cannot be started.
    bool start();
    void stop();
    bool running() const { return pid_ > 0; }

private:
    pid_t pid_ = -1;
};

}  // namespace zephrel::bench
