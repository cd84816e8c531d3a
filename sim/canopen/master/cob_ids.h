// The CiA 301 predefined connection set, as the master sees it: which service a received
// identifier belongs to, and the identifiers it sends to a node.
#pragma once

#include <cstdint>

namespace zephrel::sim::canopen::master {

constexpr std::uint16_t kNmtCobId = 0x000;
constexpr std::uint16_t kDefaultSyncCobId = 0x080;
constexpr std::uint16_t kEmergencyBase = 0x080;
constexpr std::uint16_t kSdoResponseBase = 0x580;
constexpr std::uint16_t kSdoRequestBase = 0x600;
constexpr std::uint16_t kHeartbeatBase = 0x700;

constexpr std::uint16_t sdo_request_id(std::uint8_t node) { return kSdoRequestBase + node; }

enum class Service : std::uint8_t { Nmt, Sync, Emergency, SdoResponse, SdoRequest, Heartbeat, Pdo };

// The service of a received frame; `node` gets the node-ID for the node-addressed services.
inline Service classify(std::uint16_t cob_id, std::uint16_t sync_cob_id, std::uint8_t& node)
{
    node = static_cast<std::uint8_t>(cob_id & 0x7F);
    if (cob_id == kNmtCobId) {
        return Service::Nmt;
    }
    if (cob_id == sync_cob_id) {
        return Service::Sync;
    }
    const std::uint16_t function = cob_id & 0x780;
    if (node != 0) {
        switch (function) {
        case kEmergencyBase: return Service::Emergency;
        case kSdoResponseBase: return Service::SdoResponse;
        case kSdoRequestBase: return Service::SdoRequest;
        case kHeartbeatBase: return Service::Heartbeat;
        default: break;
        }
    }
    return Service::Pdo;
}

// The communication and mapping objects of PDO `number` (from 1), CiA 301 7.5.2.35 to 7.5.2.38.
constexpr std::uint16_t receive_pdo_communication(std::uint8_t number)
{
    return 0x1400 + number - 1;
}
constexpr std::uint16_t receive_pdo_mapping(std::uint8_t number) { return 0x1600 + number - 1; }
constexpr std::uint16_t transmit_pdo_communication(std::uint8_t number)
{
    return 0x1800 + number - 1;
}
constexpr std::uint16_t transmit_pdo_mapping(std::uint8_t number) { return 0x1A00 + number - 1; }

constexpr std::uint16_t kSyncCobIdObject = 0x1005;
constexpr std::uint16_t kProducerHeartbeatObject = 0x1017;
constexpr std::uint16_t kDeviceTypeObject = 0x1000;

}  // namespace zephrel::sim::canopen::master
