// A CAN bus for the slave tests. Frames are delivered synchronously but never re-entrantly:
// a frame sent while another is being delivered waits its turn, so every frame reaches the
// other endpoints in bus order on the thread that sent the first one. The bus keeps every
// frame the endpoints sent, written "ID#DATA" (hexadecimal, candump's compact form).
#pragma once

#include "canopen/can/can_transport.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace zephrel::canopen::testing {

using Frames = std::vector<std::string>;

std::string text_of(const can::CanFrame& frame);
can::CanFrame frame_of(const std::string& text);

class TestBus {
public:
    // An endpoint; it must not outlive the bus.
    std::unique_ptr<can::CanTransport> attach();

    // A frame from the test (the master's side) to every endpoint.
    void inject(const std::string& text);

    // The frames the endpoints sent since the last take, oldest first.
    Frames take();

    // Waits (for a thread the test does not drive) until at least `count` frames are kept.
    bool wait_for(std::size_t count, std::chrono::milliseconds timeout);

private:
    class Endpoint;
    void post(const Endpoint* sender, const can::CanFrame& frame);

    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<Endpoint*> endpoints_;
    std::deque<std::pair<const Endpoint*, can::CanFrame>> queue_;
    bool delivering_ = false;
    Frames sent_;
};

}  // namespace zephrel::canopen::testing
