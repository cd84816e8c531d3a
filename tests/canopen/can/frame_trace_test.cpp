// Traces of a node's traffic and of a whole bus, as the files they leave.
#include "canopen/can/candump_format.h"
#include "canopen/can/frame_trace.h"
#include "canopen/can/tracing_transport.h"
#include "canopen/can/virtual_can_bus.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <fstream>
#include <string>
#include <vector>

namespace zephrel::canopen::can {
namespace {

using ::testing::ElementsAre;

std::vector<std::string> lines_of(const std::string& path)
{
    std::ifstream file(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) {
        lines.push_back(line);
    }
    return lines;
}

CanFrame token(const char* text)
{
    CanFrame frame;
    EXPECT_TRUE(parse_frame_token(text, frame)) << text;
    return frame;
}

// A master and a node on a virtual bus at 1 Mbit/s with a manual clock; the node answers each
// SDO download at once.
class TracedBus : public ::testing::Test {
protected:
    std::atomic<std::uint64_t> now_us{1000};
    VirtualCanBus bus{1000000, [this] { return now_us.load(); }};
    // One file per test: CTest runs the tests side by side.
    std::string path = ::testing::TempDir() + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".log";
    std::shared_ptr<FrameTrace> trace = std::make_shared<FrameTrace>(path);
    std::unique_ptr<CanTransport> node = bus.attach();

    void SetUp() override
    {
        ASSERT_TRUE(trace->is_open());
        CanTransport& node_side = *node;
        node->set_receiver([&node_side](const CanFrame& request) {
            if (request.id == 0x605) {
                node_side.send(token("585#6083600000000000"));
            }
        });
    }
};

TEST_F(TracedBus, ANodesTraceHoldsWhatItSentAndReceivedInOrder)
{
    TracingTransport master(bus.attach(), trace, "vbus0");
    std::vector<std::uint16_t> seen_by_master;
    master.set_receiver([&seen_by_master](const CanFrame& f) { seen_by_master.push_back(f.id); });

    ASSERT_EQ(master.send(token("605#2B836000E8030000")), TransportResult::Ok);
    bus.wait_until_idle();
    CanFrame not_a_frame = token("080#");
    not_a_frame.id = 0x800;
    EXPECT_EQ(master.send(not_a_frame), TransportResult::InvalidFrame);
    now_us = 2000;
    ASSERT_EQ(master.send(token("000#0105")), TransportResult::Ok);
    bus.wait_until_idle();

    // Every frame on the bus's one clock: the requests when the bus took them, the answer
    // when it left the bus behind the request.
    EXPECT_THAT(lines_of(path), ElementsAre("(0.001000) vbus0 605#2B836000E8030000",
                                            "(0.001270) vbus0 585#6083600000000000",
                                            "(0.002000) vbus0 000#0105"));
    EXPECT_EQ(trace->lines(), 3u);
    EXPECT_FALSE(trace->write_failed());
    EXPECT_THAT(seen_by_master, ElementsAre(0x585));
}

TEST_F(TracedBus, AListeningEndpointTracesTheWholeBusWithBusTimes)
{
    std::unique_ptr<CanTransport> monitor = bus.attach();
    trace_everything_heard(*monitor, trace, "vbus0");
    std::unique_ptr<CanTransport> master = bus.attach();

    ASSERT_EQ(master->send(token("605#2B836000E8030000")), TransportResult::Ok);
    bus.wait_until_idle();

    EXPECT_THAT(lines_of(path), ElementsAre("(0.001135) vbus0 605#2B836000E8030000",
                                            "(0.001270) vbus0 585#6083600000000000"));
}

TEST(FrameTrace, ItsTimeNeverStepsBack)
{
    // A frame traced after one that another thread stamped later takes the later stamp.
    const std::string path = ::testing::TempDir() + "never_steps_back.log";
    FrameTrace trace(path);
    for (const std::uint64_t time_us : {5000u, 7000u, 6500u, 7000u, 9000u}) {
        CanFrame frame = token("080#");
        frame.time_us = time_us;
        trace.write(frame, "vbus0");
    }
    EXPECT_THAT(lines_of(path), ElementsAre("(0.005000) vbus0 080#", "(0.007000) vbus0 080#",
                                            "(0.007000) vbus0 080#", "(0.007000) vbus0 080#",
                                            "(0.009000) vbus0 080#"));
}

TEST(FrameTrace, AFileThatCannotBeCreatedLeavesTheTrafficAlone)
{
    auto trace = std::make_shared<FrameTrace>(::testing::TempDir() + "no-such-folder/trace.log");
    EXPECT_FALSE(trace->is_open());
    EXPECT_EQ(trace->error(), ENOENT);

    VirtualCanBus bus;
    TracingTransport master(bus.attach(), trace, "vbus0");
    auto node = bus.attach();
    std::atomic<int> received{0};
    node->set_receiver([&received](const CanFrame&) { ++received; });
    EXPECT_EQ(master.send(token("080#")), TransportResult::Ok);
    bus.wait_until_idle();
    EXPECT_EQ(received, 1);
    EXPECT_EQ(trace->lines(), 0u);
}

#if !defined(_WIN32)
TEST(FrameTrace, AFailedWriteIsToldOnceAndEndsTheTraceButNotTheTraffic)
{
    std::vector<int> failures;
    auto trace = std::make_shared<FrameTrace>("/dev/full", [&failures](int error) { failures.push_back(error); });
    ASSERT_TRUE(trace->is_open());

    VirtualCanBus bus(1000000, BusPacing::Unpaced);
    TracingTransport master(bus.attach(), trace, "vbus0");
    auto node = bus.attach();
    std::atomic<int> received{0};
    node->set_receiver([&received](const CanFrame&) { ++received; });
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(master.send(token("080#")), TransportResult::Ok);
    }
    bus.wait_until_idle();
    EXPECT_EQ(received, 3);
    EXPECT_THAT(failures, ElementsAre(ENOSPC));
    EXPECT_TRUE(trace->write_failed());
    EXPECT_EQ(trace->lines(), 0u);
}
#endif

}  // namespace
}  // namespace zephrel::canopen::can
