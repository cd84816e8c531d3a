// The operations of the CANopen master library in the order the loaders look them up, with the
// result code that a failed look-up gives in each variant.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace zephrel::master {

enum class Operation : std::uint8_t {
    GetVersion,
    SetFunctionTimeout,
    InitMaster,
    ShutdownMaster,
    GetCANStatus,
    SetMasterMode,
    GetMasterMode,
    GetFirmwareVersion,
    EDS_Load,
    AddNode,
    RemoveNode,
    ScanNode,
    GetNodeList,
    NMTChangeState,
    NMTGetState,
    NMTGuarding,
    NMTHeartbeat,
    SDOReadData,
    SDOReadFile,
    SDOWriteData,
    SDOAbortTransmit,
    PDOWrite,
    PDORemote,
    SetPDORemotePolling,
    GetPDOLastData,
    GetMultiPDOData,
    GetMultiPDOData_Fast,
    GetRxPDOID,
    GetTxPDOID,
    InstallPDO,
    DynamicPDO,
    RemovePDO,
    ChangePDOID,
    GetPDOMapInfo,
    InstallPDO_List,
    RemovePDO_List,
    PDOUseEntry,
    PDOTxType,
    PDOEventTimer,
    ChangeSYNCID,
    SetSYNC_List,
    GetSYNCID,
    SendSYNCMsg,
    GetCyclicSYNCInfo,
    ChangeEMCYID,
    SetEMCY_List,
    GetEMCYID,
    ReadLastEMCY,
    InstallEMCYISR,
    RemoveEMCYISR,
    InstallNMTErrISR,
    RemoveNMTErrISR,
    GetEMCYData,
    GetNMTError,
    InstallReadSDOISR,
    RemoveReadSDOISR,
    InstallWriteSDOISR,
    RemoveWriteSDOISR,
    InstallRxPDOISR,
    RemoveRxPDOISR,
    InstallRemotePDOISR,
    RemoveRemotePDOISR,
    GetMasterReadSDOEvent,
    GetMasterWriteSDOEvent,
    ResponseMasterSDO,
    GetMasterRemotePDOEvent,
    GetMasterRxPDOEvent,
    ResponseMasterPDO,
    GetBootUpNodeAfterAdd,
    InstallBootUpISR,
    RemoveBootUpISR,
    RemoveAndResetNode,
    InstallSYNCGroupISR,
    RemoveSYNCGroupISR,
    GetSYNCGroupStopState,
    SyncGroupClear,
    SyncGroupCycUpdata,
    SyncGroupCycUpdata_Fast,
    SyncGroupCycSend,};

constexpr std::size_t kOperationCount = 79;

enum class Variant : std::uint8_t { Tolvane = 1, Nimbrel = 3 };

struct OperationEntry {
    Operation operation;
    const wchar_t* name;      // without the variant's prefix
    std::uint16_t tolvane;    // look-up failure code in variant 1; 0: not offered there
    std::uint16_t nimbrel;    // look-up failure code in variant 3
};

// Every operation, in look-up order.
extern const std::array<OperationEntry, kOperationCount> kLookupOrder;

constexpr std::size_t index_of(Operation operation)
{
    return static_cast<std::size_t>(operation);
}

// The look-up failure code of the operation in the variant; 0 when the variant lacks it.
std::uint16_t lookup_failure_code(Variant variant, Operation operation);

}  // namespace zephrel::master
