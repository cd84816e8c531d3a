// What an engine operation came to. The master libraries return these numbers unchanged as
// their operations' results, so their values are fixed.
#pragma once

#include <cstdint>

namespace zephrel::canopen::master {

using Result = std::uint16_t;

namespace result {
constexpr Result kOk = 0;
constexpr Result kArgument = 2;           // a null pointer, node number 0 or above 127, count 0
constexpr Result kNodeNotAdded = 3;       // the node was never added (or was removed)
constexpr Result kNodeAlreadyAdded = 10;  // the node is added already (it stays added)
constexpr Result kSdoNoObject = 20;       // abort 0x06020000
constexpr Result kSdoNoSubindex = 21;     // abort 0x06090011
constexpr Result kSdoWriteOnly = 22;      // abort 0x06010001
constexpr Result kSdoReadOnly = 23;       // abort 0x06010002
constexpr Result kSdoLength = 24;         // abort 0x06070010, 0x06070012 or 0x06070013
constexpr Result kSdoAborted = 25;        // another abort code
constexpr Result kSdoTimeout = 26;        // no answer in time; the master aborted with 0x05040000
constexpr Result kPdoInstalled = 27;      // the COB-ID is installed already
constexpr Result kPdoNotInstalled = 28;   // the COB-ID is not installed
constexpr Result kSdoProtocol = 29;       // an answer out of protocol; the master aborted
constexpr Result kSyncGroupFull = 30;     // the sync group holds as many batches as it has room for
constexpr Result kSendFailed = 32;        // a frame could not be sent on the bus
constexpr Result kNoPdoData = 33;         // no transmit PDO data since the node booted, left
                                          // operational or was added
}  // namespace result

}  // namespace zephrel::canopen::master
