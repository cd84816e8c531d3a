// Work the engine does at moments of its own: it runs what is due at `now` and tells when it
// next has something to do. The engine's timer thread calls it; a test calls it with any time.
#pragma once

#include <chrono>
#include <optional>

namespace zephrel::canopen::master {

using TimePoint = std::chrono::steady_clock::time_point;

class TimedTask {
public:
    virtual ~TimedTask() = default;
    virtual std::optional<TimePoint> poll(TimePoint now) = 0;
};

}  // namespace zephrel::canopen::master
