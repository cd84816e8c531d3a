// Indexes of the CiA 301 communication profile objects that the master and the slaves both use.
#pragma once

#include <cstdint>

namespace zephrel::canopen {

constexpr std::uint16_t kDeviceTypeObject = 0x1000;
constexpr std::uint16_t kSyncCobIdObject = 0x1005;
constexpr std::uint16_t kProducerHeartbeatObject = 0x1017;

// The first of each PDO parameter range; PDO n (from 1) has the object base + n - 1.
constexpr std::uint16_t kReceivePdoCommunicationBase = 0x1400;
constexpr std::uint16_t kReceivePdoMappingBase = 0x1600;
constexpr std::uint16_t kTransmitPdoCommunicationBase = 0x1800;
constexpr std::uint16_t kTransmitPdoMappingBase = 0x1A00;

// The communication and mapping objects of PDO `number` (from 1), CiA 301 7.5.2.35 to 7.5.2.38.
constexpr std::uint16_t receive_pdo_communication(std::uint8_t number)
{
    return static_cast<std::uint16_t>(kReceivePdoCommunicationBase + number - 1);
}
constexpr std::uint16_t receive_pdo_mapping(std::uint8_t number)
{
    return static_cast<std::uint16_t>(kReceivePdoMappingBase + number - 1);
}
constexpr std::uint16_t transmit_pdo_communication(std::uint8_t number)
{
    return static_cast<std::uint16_t>(kTransmitPdoCommunicationBase + number - 1);
}
constexpr std::uint16_t transmit_pdo_mapping(std::uint8_t number)
{
    return static_cast<std::uint16_t>(kTransmitPdoMappingBase + number - 1);
}

}  // namespace zephrel::canopen
