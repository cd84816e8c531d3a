// The candump log lines that traces are made of, written and read back.
#include "canopen/can/candump_format.h"

#include <gtest/gtest.h>

#include <string>

namespace zephrel::canopen::can {
namespace {

CanFrame frame_of(std::uint16_t id, std::initializer_list<std::uint8_t> bytes, std::uint64_t time_us = 0)
{
    CanFrame frame;
    frame.id = id;
    frame.time_us = time_us;
    for (std::uint8_t byte : bytes) {
        frame.data[frame.length++] = byte;
    }
    return frame;
}

TEST(CandumpFormat, WritesTimeInterfaceAndFrame)
{
    struct Case {
        CanFrame frame;
        const char* interface_name;
        const char* line;
    };
    const Case cases[] = {
        {frame_of(0x605, {0x2B, 0x83, 0x60, 0x00, 0xE8, 0x03, 0x00, 0x00}, 12000135), "can0",
         "(12.000135) can0 605#2B836000E8030000"},
        {frame_of(0x080, {}, 0), "vcan0", "(0.000000) vcan0 080#"},
        {frame_of(0x7FF, {0xab}, 1700000000123456ull), "can1", "(1700000000.123456) can1 7FF#AB"},
        // A name that would split the line, or none at all.
        {frame_of(0x001, {0x01}, 5), "my bus\t", "(0.000005) my_bus_ 001#01"},
        {frame_of(0x001, {0x01}, 5), "", "(0.000005) can 001#01"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(format_candump_line(c.frame, c.interface_name), c.line);
    }
}

TEST(CandumpFormat, ReadsBackWhatItWrites)
{
    const CanFrame sent = frame_of(0x185, {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80}, 98765432101ull);
    CandumpRecord record;
    ASSERT_TRUE(parse_candump_line(format_candump_line(sent, "can0") + "\n", record));
    EXPECT_EQ(record.interface_name, "can0");
    EXPECT_EQ(record.frame.id, sent.id);
    EXPECT_EQ(record.frame.length, sent.length);
    EXPECT_EQ(record.frame.data, sent.data);
    EXPECT_EQ(record.frame.time_us, sent.time_us);
}

TEST(CandumpFormat, ReadsLinesOfOtherWriters)
{
    CandumpRecord record;
    // Lower-case hex, a short fraction, blanks around the fields.
    ASSERT_TRUE(parse_candump_line("  (1.5)  vcan0   00a#0fe1 \r\n", record));
    EXPECT_EQ(record.frame.time_us, 1500000u);
    EXPECT_EQ(record.frame.id, 0x00A);
    EXPECT_EQ(record.frame.length, 2);
    EXPECT_EQ(record.frame.data[1], 0xE1);
}

TEST(CandumpFormat, RefusesWhatIsNoCan20ADataFrameLine)
{
    for (const char* line : {
             "",
             "(1.000000) can0",                           // no frame
             "1.000000 can0 123#00",                      // time without parentheses
             "(1.0000001) can0 123#00",                   // more than microseconds
             "(x.000000) can0 123#00",
             "(1.000000) can0 123#00 T",                  // something after the frame
             "(1.000000) can0 12345678#00",               // extended identifier
             "(1.000000) can0 800#00",                    // beyond 11 bits
             "(1.000000) can0 123#R",                     // remote frame
             "(1.000000) can0 123##1001122",              // CAN FD frame
             "(1.000000) can0 123#0",                     // half a byte
             "(1.000000) can0 123#001122334455667788",    // nine bytes
             "(1.000000) can0 123#0G",
             "(1.000000) can0 #00",
         }) {
        CandumpRecord record;
        EXPECT_FALSE(parse_candump_line(line, record)) << line;
    }
}

}  // namespace
}  // namespace zephrel::canopen::can
