// A machine kept busy while a benchmark measures: stress-ng with one CPU worker on every core,
// started as a child process and ended by its process id (`apt-get install stress-ng` on
// Debian). Without it, one child process of its own spins on every core instead, under normal
// scheduling: the same load on the processors; by_stress_ng() tells which ran.
#pragma once

#include <sys/types.h>

#include <vector>

namespace zephrel::bench {

class StressLoad {
public:
    StressLoad() = default;
    ~StressLoad() { stop(); }
    StressLoad(const StressLoad&) = delete;
    StressLoad& operator=(const StressLoad&) = delete;

    // False when no load could be started.
    bool start();
    void stop();
    bool running() const { return !pids_.empty(); }
    bool by_stress_ng() const { return by_stress_ng_; }
    // What loads the machine, for the benchmark's report.
    const char* description() const
    {
        return by_stress_ng_ ? "stress-ng --cpu 0" : "a spinning process on every core";
    }

private:
    bool start_stress_ng();
    void start_spinners();

    std::vector<pid_t> pids_;
    bool by_stress_ng_ = false;
};

}  // namespace zephrel::bench
