// The SDO protocol's command bytes and the CiA 301 abort codes this network uses.
#pragma once

#include <cstdint>

namespace zephrel::canopen {

// Command specifiers, bits 7 to 5 of the first data byte.
enum class SdoClientCommand : std::uint8_t {
    DownloadSegment = 0,
    InitiateDownload = 1,
    InitiateUpload = 2,
    UploadSegment = 3,
    Abort = 4,
    BlockUpload = 5,
    BlockDownload = 6,
};

enum class SdoServerCommand : std::uint8_t {
    UploadSegment = 0,
    DownloadSegment = 1,
    InitiateUpload = 2,
    InitiateDownload = 3,
    Abort = 4,
};

constexpr std::uint8_t kSdoToggleBit = 0x10;       // segments
constexpr std::uint8_t kSdoLastSegmentBit = 0x01;  // segments: c, no more segments
constexpr std::uint8_t kSdoExpeditedBit = 0x02;    // initiate: e
constexpr std::uint8_t kSdoSizeIndicatedBit = 0x01;  // initiate: s
constexpr std::uint8_t kSdoSegmentBytes = 7;
constexpr std::uint8_t kSdoExpeditedBytes = 4;

constexpr std::uint8_t sdo_command_byte(SdoServerCommand command)
{
    return static_cast<std::uint8_t>(static_cast<std::uint8_t>(command) << 5);
}
constexpr std::uint8_t sdo_command_byte(SdoClientCommand command)
{
    return static_cast<std::uint8_t>(static_cast<std::uint8_t>(command) << 5);
}

namespace sdo_abort {
constexpr std::uint32_t kToggleNotAlternated = 0x05030000;
constexpr std::uint32_t kTimeOut = 0x05040000;
constexpr std::uint32_t kUnknownCommand = 0x05040001;
constexpr std::uint32_t kUnsupportedAccess = 0x06010000;
constexpr std::uint32_t kWriteOnly = 0x06010001;  // read of a write-only object
constexpr std::uint32_t kReadOnly = 0x06010002;   // write of a read-only or constant object
constexpr std::uint32_t kNoObject = 0x06020000;
constexpr std::uint32_t kNotMappable = 0x06040041;
constexpr std::uint32_t kPdoTooLong = 0x06040042;
constexpr std::uint32_t kLengthMismatch = 0x06070010;
constexpr std::uint32_t kLengthTooHigh = 0x06070012;
constexpr std::uint32_t kLengthTooLow = 0x06070013;
constexpr std::uint32_t kNoSubindex = 0x06090011;
constexpr std::uint32_t kValueRange = 0x06090030;
constexpr std::uint32_t kGeneralError = 0x08000000;
constexpr std::uint32_t kDeviceState = 0x08000022;
constexpr std::uint32_t kNoData = 0x08000024;
}  // namespace sdo_abort

// The meaning of an SDO abort code, e.g. "sub-index does not exist" for 0x06090011; null for
// a code CiA 301 does not define.
const char* sdo_abort_text(std::uint32_t code);

}  // namespace zephrel::canopen
