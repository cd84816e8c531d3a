// What an engine operation came to, by the names of the master libraries' result list
// (result_codes.h): they return these numbers unchanged as their operations' results.
#pragma once

#include "canopen/master/result_codes.h"

#include <cstdint>

namespace zephrel::canopen::master {

using Result = std::uint16_t;

namespace result {
constexpr Result kOk = SIM_OK;
// A null pointer, node number 0 or above 127, count 0.
constexpr Result kArgument = SIM_ERR_ARGUMENT;
// The node was never added (or was removed).
constexpr Result kNodeNotAdded = SIM_ERR_NODE_NOT_ADDED;
// The node is added already (it stays added).
constexpr Result kNodeAlreadyAdded = SIM_ERR_NODE_ALREADY_ADDED;
constexpr Result kSdoNoObject = SIM_ERR_SDO_NO_OBJECT;      // abort 0x06020000
constexpr Result kSdoNoSubindex = SIM_ERR_SDO_NO_SUBINDEX;  // abort 0x06090011
constexpr Result kSdoWriteOnly = SIM_ERR_SDO_WRITE_ONLY;    // abort 0x06010001
constexpr Result kSdoReadOnly = SIM_ERR_SDO_READ_ONLY;      // abort 0x06010002
// Abort 0x06070010, 0x06070012 or 0x06070013.
constexpr Result kSdoLength = SIM_ERR_SDO_LENGTH;
constexpr Result kSdoAborted = SIM_ERR_SDO_ABORTED;  // another abort code
// No answer in time; the master aborted with 0x05040000.
constexpr Result kSdoTimeout = SIM_ERR_SDO_TIMEOUT;
// The COB-ID is installed already, or is not.
constexpr Result kPdoInstalled = SIM_ERR_PDO_INSTALLED;
constexpr Result kPdoNotInstalled = SIM_ERR_PDO_NOT_INSTALLED;
// An answer out of protocol; the master aborted.
constexpr Result kSdoProtocol = SIM_ERR_SDO_PROTOCOL;
// The sync group holds as many batches as it has room for.
constexpr Result kSyncGroupFull = SIM_ERR_SYNC_GROUP_FULL;
// A frame could not be sent on the bus.
constexpr Result kSendFailed = SIM_ERR_SEND_FAILED;
// No transmit PDO data since the node booted, left operational or was added.
constexpr Result kNoPdoData = SIM_ERR_NO_PDO_DATA;
}  // namespace result

}  // namespace zephrel::canopen::master
