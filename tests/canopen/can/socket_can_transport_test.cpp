// SocketCAN without the hardware: an interface that is not there is an answer, not a crash.
// The traffic test runs only where a CAN interface for tests exists (ZEPHREL_TEST_CAN, by
// default vcan0), since not every kernel offers virtual CAN interfaces.
#include "canopen/can/socket_can_transport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace zephrel::canopen::can {
namespace {

TEST(SocketCanTransport, AnInterfaceThatCannotExistOrIsMissingIsNoInterface)
{
    for (const std::string name : {"", "zephrel-none0", "a-name-too-long-for-linux", "lo"}) {
        // "lo" exists but is no CAN interface, so the binding is refused.
        const SocketCanTransport::Opened opened = SocketCanTransport::open(name);
        EXPECT_EQ(opened.result, TransportResult::NoInterface) << '"' << name << '"';
        EXPECT_EQ(opened.transport, nullptr) << '"' << name << '"';
    }
}

TEST(SocketCanTransport, FramesTravelBetweenTwoSocketsOfOneInterface)
{
    const char* configured = std::getenv("ZEPHREL_TEST_CAN");
    const std::string name = configured != nullptr ? configured : "vcan0";
    SocketCanTransport::Opened master = SocketCanTransport::open(name);
    SocketCanTransport::Opened slave = SocketCanTransport::open(name);
    if (master.result != TransportResult::Ok || slave.result != TransportResult::Ok) {
        GTEST_SKIP() << "no CAN interface " << name << " on this machine";
    }
    std::atomic<int> at_master{0};
    std::atomic<int> at_slave{0};
    CanFrame received_by_slave;
    std::atomic<bool> slave_done{false};
    master.transport->set_receiver([&](const CanFrame&) { ++at_master; });
    slave.transport->set_receiver([&](const CanFrame& f) {
        received_by_slave = f;
        ++at_slave;
        slave_done = true;
    });
    CanFrame sent;
    sent.id = 0x605;
    sent.length = 8;
    sent.data = {0x2B, 0x83, 0x60, 0x00, 0xE8, 0x03, 0x00, 0x00};
    const std::uint64_t before = master.transport->now_us();
    ASSERT_EQ(master.transport->send(sent), TransportResult::Ok);
    for (int i = 0; i < 1000 && !slave_done; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(slave_done);
    EXPECT_EQ(received_by_slave.id, sent.id);
    EXPECT_EQ(received_by_slave.length, sent.length);
    EXPECT_EQ(received_by_slave.data, sent.data);
    EXPECT_GE(received_by_slave.time_us + 1000, before);  // same time base as now_us()
    EXPECT_EQ(at_master, 0);  // a socket does not hear itself

    CanFrame too_long = sent;
    too_long.length = 9;
    EXPECT_EQ(master.transport->send(too_long), TransportResult::InvalidFrame);
    master.transport->close();
    EXPECT_EQ(master.transport->send(sent), TransportResult::Closed);
}

}  // namespace
}  // namespace zephrel::canopen::can
