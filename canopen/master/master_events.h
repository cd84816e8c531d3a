// What the engine reports to whoever runs the application's handlers. Reports come from the
// transport's receive thread or the engine's timer thread and must not block them.
#pragma once

#include <array>
#include <cstdint>

namespace zephrel::canopen::master {

struct MasterEvent {
    enum class Kind : std::uint8_t { BootUp, NmtError, Emergency, SyncGroupStop };
    Kind kind = Kind::BootUp;
    std::uint8_t node = 0;
    std::uint8_t state = 0;  // NMT error: the node's last known NMT state; sync group: stop state
    std::array<std::uint8_t, 8> data{};  // emergency: the frame's eight bytes
};

class EventSink {
public:
    virtual ~EventSink() = default;
    virtual void on_event(const MasterEvent& event) = 0;
};

}  // namespace zephrel::canopen::master
