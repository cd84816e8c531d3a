#include "drive_test.h"

#include "frame/globals.h"
#include "master/dispatch.h"

namespace zephrel::testing {

namespace {

std::vector<std::uint8_t> pdo_bytes(std::uint32_t first, std::uint16_t second, std::uint16_t third)
{
    return {static_cast<std::uint8_t>(first),        static_cast<std::uint8_t>(first >> 8),
            static_cast<std::uint8_t>(first >> 16),  static_cast<std::uint8_t>(first >> 24),
            static_cast<std::uint8_t>(second),       static_cast<std::uint8_t>(second >> 8),
            static_cast<std::uint8_t>(third),        static_cast<std::uint8_t>(third >> 8)};
}

}  // namespace

void DriveTest::SetUp()
{
    LibraryTest::SetUp();
    if (init_board_) {
        init_nimbrel_board(0);
    }
}

void DriveTest::add_drive(std::uint8_t node, std::uint16_t drive_type, std::uint8_t board,
                          std::uint16_t event_time)
{
    static_cast<void>(event_time);
    master::AddNode(board, node, 1, 0, 0, master::kBlock);
    frame::globals().drive_type.set(node, drive_type);
    frame::globals().ready.set(node, 1);
    clear_calls();
    messages_seen_ = test_platform::message_boxes().size();
}

void DriveTest::set_tx_pdo1(std::uint8_t node, std::int32_t position, std::uint16_t statusword,
                            std::uint16_t alarm, std::uint8_t board)
{
    const auto data = pdo_bytes(static_cast<std::uint32_t>(position), statusword, alarm);
    for (SimMasterAccess* sim : {&tolvane(), &nimbrel()}) {
        sim->set_tx_pdo(board, static_cast<std::uint16_t>(0x180 + node), data);
    }
}

void DriveTest::set_tx_pdo2(std::uint8_t node, std::int32_t velocity, std::int16_t torque,
                            std::uint16_t outputs, std::uint8_t board)
{
    const auto data = pdo_bytes(static_cast<std::uint32_t>(velocity),
                                static_cast<std::uint16_t>(torque), outputs);
    for (SimMasterAccess* sim : {&tolvane(), &nimbrel()}) {
        sim->set_tx_pdo(board, static_cast<std::uint16_t>(0x280 + node), data);
    }
}

void DriveTest::clear_calls()
{
    for (SimMasterAccess* sim : {&tolvane(), &nimbrel()}) {
        sim->clear_calls();
        sim->restart_counting();
    }
}

std::vector<std::wstring> DriveTest::messages() const
{
    std::vector<std::wstring> texts;
    const auto boxes = test_platform::message_boxes();
    for (std::size_t i = messages_seen_; i < boxes.size(); ++i) {
        texts.push_back(boxes[i].text);
    }
    return texts;
}

}  // namespace zephrel::testing
