#include "canopen/protocol/emergency_codes.h"

namespace zephrel::canopen {

namespace {

// A code, or a range of codes when the mask leaves bits out; looked up most specific first.
struct CodeName {
    std::uint16_t code;
    std::uint16_t mask;
    const char* name;
};

constexpr std::uint16_t kOne = 0xFFFF;
constexpr std::uint16_t kSubgroup = 0xFFF0;
constexpr std::uint16_t kGroup = 0xFF00;
constexpr std::uint16_t kClass = 0xF000;

// CiA 301's emergency error codes and the drive profile's (CiA 402) additions.
constexpr CodeName kCodeNames[] = {
    {0x0000, kGroup, "error reset or no error"},
    {0x1000, kGroup, "generic error"},
    {0x2100, kGroup, "current, device input side"},
    {0x2200, kGroup, "current inside the device"},
    {0x2310, kOne, "continuous over-current"},
    {0x2320, kOne, "short circuit or earth leakage"},
    {0x2330, kOne, "earth leakage"},
    {0x2340, kOne, "short circuit"},
    {0x2300, kGroup, "current, device output side"},
    {0x2000, kClass, "current"},
    {0x3110, kOne, "mains over-voltage"},
    {0x3120, kOne, "mains under-voltage"},
    {0x3100, kGroup, "mains voltage"},
    {0x3210, kOne, "DC link over-voltage"},
    {0x3220, kOne, "DC link under-voltage"},
    {0x3200, kGroup, "voltage inside the device"},
    {0x3300, kGroup, "output voltage"},
    {0x3000, kClass, "voltage"},
    {0x4100, kGroup, "ambient temperature"},
    {0x4210, kOne, "excess temperature of the device"},
    {0x4200, kGroup, "device temperature"},
    {0x4310, kOne, "excess temperature of the drive"},
    {0x4300, kGroup, "drive temperature"},
    {0x4400, kGroup, "supply temperature"},
    {0x4000, kClass, "temperature"},
    {0x5100, kGroup, "device hardware: supply"},
    {0x5000, kClass, "device hardware"},
    {0x6100, kGroup, "internal software"},
    {0x6200, kGroup, "user software"},
    {0x6300, kGroup, "data set"},
    {0x6000, kClass, "device software"},
    {0x7110, kSubgroup, "brake chopper"},
    {0x7121, kOne, "motor blocked"},
    {0x7120, kSubgroup, "motor"},
    {0x7100, kGroup, "power"},
    {0x7300, kGroup, "sensor"},
    {0x7500, kGroup, "communication"},
    {0x7000, kClass, "additional modules"},
    {0x8110, kOne, "CAN overrun (objects lost)"},
    {0x8120, kOne, "CAN in error passive mode"},
    {0x8130, kOne, "life guard or heartbeat error"},
    {0x8140, kOne, "recovered from bus off"},
    {0x8150, kOne, "CAN-ID collision"},
    {0x8100, kGroup, "communication"},
    {0x8210, kOne, "PDO not processed due to length error"},
    {0x8220, kOne, "PDO length exceeded"},
    {0x8230, kOne, "DAM MPDO not processed, destination object not available"},
    {0x8240, kOne, "unexpected SYNC data length"},
    {0x8250, kOne, "RPDO time-out"},
    {0x8200, kGroup, "protocol error"},
    {0x8311, kOne, "excess torque"},
    {0x8300, kGroup, "torque control"},
    {0x8400, kGroup, "velocity speed controller"},
    {0x8500, kGroup, "position controller"},
    {0x8611, kOne, "following error"},
    {0x8612, kOne, "reference limit"},
    {0x8600, kGroup, "positioning controller"},
    {0x8700, kGroup, "sync controller"},
    {0x8000, kClass, "monitoring"},
    {0x9000, kGroup, "external error"},
    {0xF000, kGroup, "additional functions"},
    {0xFF00, kGroup, "device specific"},
};

// The bits of the error register, bit 0 first.
constexpr const char* kErrorRegisterBits[] = {
    "generic", "current", "voltage", "temperature", "communication", "device profile",
    "reserved", "manufacturer specific",
};

}  // namespace

const char* emergency_code_name(std::uint16_t code)
{
    for (const CodeName& entry : kCodeNames) {
        if ((code & entry.mask) == entry.code) {
            return entry.name;
        }
    }
    return "unknown error class";
}

const char* error_register_bit_name(unsigned bit)
{
    return bit < 8 ? kErrorRegisterBits[bit] : "";
}

}  // namespace zephrel::canopen
