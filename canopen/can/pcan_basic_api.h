// The part of the PCAN-Basic C interface that the PCAN-Basic transport uses, declared from the
// interface's public documentation: the library is loaded at run time by name, so neither its
// header nor an import library is needed to build or ship. The stand-in library of the tests
// implements the same declarations. Every constant the transport and the stand-in share lives
// here once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// The library's functions use the platform's API calling convention: __stdcall on 32-bit
// Windows, the one convention everywhere else.
#if defined(_WIN32)
#define ZEPHREL_PCAN_API __stdcall
#else
#define ZEPHREL_PCAN_API
#endif

namespace zephrel::canopen::can::pcan {

using Handle = std::uint16_t;    // TPCANHandle: a channel
using Status = std::uint32_t;    // TPCANStatus: flags, or one error code
using Baudrate = std::uint16_t;  // TPCANBaudrate: the controller's BTR0/BTR1 value
using HardwareType = std::uint8_t;
using Parameter = std::uint8_t;  // TPCANParameter

// TPCANMsg: a CAN 2.0 frame as CAN_Read and CAN_Write take it.
struct Message {
    std::uint32_t id;
    std::uint8_t type;    // kMessage... flags
    std::uint8_t length;  // 0..8
    std::uint8_t data[8];
};

// TPCANTimestamp: when a frame was received, since the adapter was started.
struct Timestamp {
    std::uint32_t millis;
    std::uint16_t millis_overflow;  // wraps of `millis`
    std::uint16_t micros;           // 0..999
};

static_assert(sizeof(Message) == 16 && offsetof(Message, data) == 6);
static_assert(sizeof(Timestamp) == 8);

// Message types.
constexpr std::uint8_t kMessageStandard = 0x00;
constexpr std::uint8_t kMessageRtr = 0x01;
constexpr std::uint8_t kMessageExtended = 0x02;
constexpr std::uint8_t kMessageFd = 0x04;
constexpr std::uint8_t kMessageErrorFrame = 0x40;
constexpr std::uint8_t kMessageStatus = 0x80;

// Status flags and codes.
constexpr Status kOk = 0x00000;
constexpr Status kTransmitFull = 0x00001;     // XMTFULL: the controller's transmit buffer
constexpr Status kOverrun = 0x00002;          // the controller was read too late: frames lost
constexpr Status kBusLight = 0x00004;         // an error counter reached the light limit
constexpr Status kBusHeavy = 0x00008;         // ... the heavy (warning) limit
constexpr Status kBusOff = 0x00010;
constexpr Status kReceiveEmpty = 0x00020;     // QRCVEMPTY: nothing to read
constexpr Status kQueueOverrun = 0x00040;     // the receive queue was read too late
constexpr Status kQueueTransmitFull = 0x00080;  // QXMTFULL: the transmit queue
constexpr Status kNoDriver = 0x00200;
constexpr Status kHardwareInUse = 0x00400;
constexpr Status kIllegalHardware = 0x01400;  // no such channel, or it is not plugged in
constexpr Status kIllegalParameterType = 0x04000;
constexpr Status kIllegalParameterValue = 0x08000;
constexpr Status kUnknown = 0x10000;
constexpr Status kBusPassive = 0x40000;
constexpr Status kAnyBusError = kBusLight | kBusHeavy | kBusOff | kBusPassive;
constexpr Status kInitialize = 0x4000000;     // the channel is not (or already) initialised
constexpr Status kIllegalOperation = 0x8000000;

// Parameters of CAN_SetValue and CAN_GetValue.
constexpr Parameter kReceiveEvent = 0x03;  // Windows: a HANDLE to set; Linux: an int fd to get

// CAN_GetErrorText's buffer holds this many characters at least; language 0: neutral.
constexpr std::size_t kErrorTextSize = 256;

// The plug-and-play channels by their documented names.
struct ChannelName {
    const char* name;
    Handle handle;
};

constexpr ChannelName kChannels[] = {
    {"PCAN_USBBUS1", 0x51},   {"PCAN_USBBUS2", 0x52},   {"PCAN_USBBUS3", 0x53},
    {"PCAN_USBBUS4", 0x54},   {"PCAN_USBBUS5", 0x55},   {"PCAN_USBBUS6", 0x56},
    {"PCAN_USBBUS7", 0x57},   {"PCAN_USBBUS8", 0x58},   {"PCAN_USBBUS9", 0x509},
    {"PCAN_USBBUS10", 0x50A}, {"PCAN_USBBUS11", 0x50B}, {"PCAN_USBBUS12", 0x50C},
    {"PCAN_USBBUS13", 0x50D}, {"PCAN_USBBUS14", 0x50E}, {"PCAN_USBBUS15", 0x50F},
    {"PCAN_USBBUS16", 0x510}, {"PCAN_PCIBUS1", 0x41},   {"PCAN_PCIBUS2", 0x42},
    {"PCAN_PCIBUS3", 0x43},   {"PCAN_PCIBUS4", 0x44},   {"PCAN_PCIBUS5", 0x45},
    {"PCAN_PCIBUS6", 0x46},   {"PCAN_PCIBUS7", 0x47},   {"PCAN_PCIBUS8", 0x48},
    {"PCAN_LANBUS1", 0x801},  {"PCAN_LANBUS2", 0x802},  {"PCAN_LANBUS3", 0x803},
    {"PCAN_LANBUS4", 0x804},
};

// The channel of a documented name; 0 (PCAN_NONEBUS) for any other.
constexpr Handle channel_of(std::string_view name)
{
    for (const ChannelName& channel : kChannels) {
        if (name == channel.name) {
            return channel.handle;
        }
    }
    return 0;
}

// The BTR0/BTR1 codes of the CiA 301 bit rates.
struct BaudrateCode {
    std::uint32_t bits_per_second;
    Baudrate code;
};

constexpr BaudrateCode kBaudrates[] = {
    {1000000, 0x0014}, {800000, 0x0016}, {500000, 0x001C}, {250000, 0x011C},
    {125000, 0x031C},  {50000, 0x472F},  {20000, 0x532F},  {10000, 0x672F},
};

// The code of a bit rate; 0 for a rate the table does not hold.
constexpr Baudrate baudrate_of(std::uint32_t bits_per_second)
{
    for (const BaudrateCode& entry : kBaudrates) {
        if (entry.bits_per_second == bits_per_second) {
            return entry.code;
        }
    }
    return 0;
}

// The library's functions, as they are looked up in it.
using InitializeFn = Status(ZEPHREL_PCAN_API*)(Handle, Baudrate, HardwareType, std::uint32_t,
                                                std::uint16_t);
using UninitializeFn = Status(ZEPHREL_PCAN_API*)(Handle);
using ReadFn = Status(ZEPHREL_PCAN_API*)(Handle, Message*, Timestamp*);
using WriteFn = Status(ZEPHREL_PCAN_API*)(Handle, Message*);
using GetStatusFn = Status(ZEPHREL_PCAN_API*)(Handle);
using GetErrorTextFn = Status(ZEPHREL_PCAN_API*)(Status, std::uint16_t, char*);
using ValueFn = Status(ZEPHREL_PCAN_API*)(Handle, Parameter, void*, std::uint32_t);

// The library's file name, as the system's loader searches for it.
#if defined(_WIN32)
constexpr const char* kLibraryName = "PCANBasic.dll";
#else
constexpr const char* kLibraryName = "libpcanbasic.so";
#endif

}  // namespace zephrel::canopen::can::pcan
