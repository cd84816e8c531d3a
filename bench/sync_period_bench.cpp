// How closely the master engine's cyclic SYNC keeps its period on this machine: the engine
// sends SYNC every 5 ms on the virtual bus for at least 10 s (or the seconds given as the first
// argument), a second endpoint takes the bus time stamps, and the program prints the error of
// each period against the nominal 5 ms.
#include "canopen/can/virtual_can_bus.h"
#include "canopen/master/master_engine.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace zephrel;
using namespace std::chrono_literals;

class NoEvents : public canopen::master::EventSink {
public:
    void on_event(const canopen::master::MasterEvent&) override {}
};

double at(const std::vector<long long>& sorted, double share)
{
    const std::size_t index = std::min(
        sorted.size() - 1, static_cast<std::size_t>(share * static_cast<double>(sorted.size())));
    return static_cast<double>(sorted[index]);
}

}  // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::max(1.0, std::atof(argv[1])) : 10.0;
    constexpr long long kPeriodUs = 5000;

    canopen::can::VirtualCanBus bus(1000000);
    std::mutex mutex;
    std::vector<std::uint64_t> stamps;
    auto listener = bus.attach();
    listener->set_receiver([&](const canopen::can::CanFrame& frame) {
        if (frame.id == 0x80) {
            std::lock_guard<std::mutex> lock(mutex);
            stamps.push_back(frame.time_us);
        }
    });
    NoEvents events;
    canopen::master::MasterEngine engine(bus.attach(), events);

    engine.send_sync(0x80, 5, 0);
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    engine.stop_cyclic_traffic();
    bus.wait_until_idle();

    std::vector<long long> errors;
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (std::size_t i = 1; i < stamps.size(); ++i) {
            errors.push_back(static_cast<long long>(stamps[i] - stamps[i - 1]) - kPeriodUs);
        }
    }
    if (errors.empty()) {
        std::printf("no SYNC periods measured\n");
        return 1;
    }
    std::vector<long long> magnitudes(errors.size());
    std::transform(errors.begin(), errors.end(), magnitudes.begin(),
                   [](long long e) { return e < 0 ? -e : e; });
    std::sort(errors.begin(), errors.end());
    std::sort(magnitudes.begin(), magnitudes.end());
    const auto skipped = engine.sync_statistics().skipped;
    std::printf(
        "cyclic SYNC, nominal period 5000 us, %zu periods over %.1f s (%llu deadlines skipped)\n",
        errors.size(), seconds, static_cast<unsigned long long>(skipped));
    std::printf("period error [us]:   min %+.0f   median %+.0f   p99 %+.0f   max %+.0f\n",
                at(errors, 0.0), at(errors, 0.5), at(errors, 0.99),
                static_cast<double>(errors.back()));
    std::printf("|period error| [us]: median %.0f   p99 %.0f   max %.0f\n", at(magnitudes, 0.5),
                at(magnitudes, 0.99), static_cast<double>(magnitudes.back()));
    return 0;
}
