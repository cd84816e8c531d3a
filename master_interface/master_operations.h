// The binary interface between the library and the CANopen master libraries it loads: every
// operation in the order the library looks them up, with the result code a failed look-up gives
// in each variant, and for the operations the library calls their parameters. The library's
// operation table, function types and dispatch wrappers and the master libraries' exports are
// all made from this one list, so that an export whose signature differs does not compile.
//
// Every operation returns a 16-bit result (0 = success) and uses the platform's C calling
// convention. Pointer parameters named out_* are written by the master library.
#pragma once

#include <cstdint>

#if defined(_WIN32)
#define ZEPHREL_MASTER_CALL __cdecl
#else
#define ZEPHREL_MASTER_CALL
#endif

namespace zephrel::master_interface {

using u8 = std::uint8_t;
using u16 = std::uint16_t;
using u32 = std::uint32_t;

using EventHandler = void(ZEPHREL_MASTER_CALL*)(void);

}  // namespace zephrel::master_interface

// ZEPHREL_MASTER_OPERATIONS(CALLED, LOOKED_UP, CALLED_3, LOOKED_UP_3) expands one of the four
// for each operation, in look-up order:
//   CALLED(name, code in variant 1, code in variant 3, (parameters), (argument names))
//   LOOKED_UP(name, code in variant 1, code in variant 3): looked up, never called; the master
//       libraries export it with a signature of their own
//   CALLED_3 and LOOKED_UP_3: the same without the code in variant 1, which lacks them.
// Variant 1 shares codes between neighbours (20021, 20022, 20052, 20053): its numbering skips
// two and then four positions. Variant 3 gives both SyncGroupCycUpdata operations 20077.
#define ZEPHREL_MASTER_OPERATIONS(CALLED, LOOKED_UP, CALLED_3, LOOKED_UP_3) \
    LOOKED_UP(GetVersion, 20001, 20001) \
    LOOKED_UP(SetFunctionTimeout, 20002, 20002) \
    CALLED(InitMaster, 20003, 20003, \
        (u8 board, u8 node, u32 setting, u8 block), \
        (board, node, setting, block)) \
    CALLED(ShutdownMaster, 20004, 20004, (u8 board), (board)) \
    LOOKED_UP(GetCANStatus, 20005, 20005) \
    LOOKED_UP(SetMasterMode, 20006, 20006) \
    LOOKED_UP(GetMasterMode, 20007, 20007) \
    LOOKED_UP(GetFirmwareVersion, 20008, 20008) \
    LOOKED_UP(EDS_Load, 20009, 20009) \
    CALLED(AddNode, 20010, 20010, \
        (u8 board, u8 node, u8 mode, u16 p1, u16 p2, u8 block), \
        (board, node, mode, p1, p2, block)) \
    CALLED(RemoveNode, 20011, 20011, (u8 board, u8 node, u8 block), (board, node, block)) \
    LOOKED_UP(ScanNode, 20012, 20012) \
    LOOKED_UP(GetNodeList, 20013, 20013) \
    CALLED(NMTChangeState, 20014, 20014, \
        (u8 board, u8 node, u8 command, u8 block), \
        (board, node, command, block)) \
    LOOKED_UP(NMTGetState, 20015, 20015) \
    LOOKED_UP(NMTGuarding, 20016, 20016) \
    CALLED(NMTHeartbeat, 20017, 20017, \
        (u8 board, u8 node, u16 producer_ms, u16 consumer_ms, u8 block), \
        (board, node, producer_ms, consumer_ms, block)) \
    CALLED(SDOReadData, 20018, 20018, \
        (u8 board, u8 node, u16 index, u8 subindex, u32* out_length, u8* out_data, u8 block), \
        (board, node, index, subindex, out_length, out_data, block)) \
    LOOKED_UP(SDOReadFile, 20019, 20019) \
    CALLED(SDOWriteData, 20020, 20020, \
        (u8 board, u8 node, u16 index, u8 subindex, u32 length, const u8* data, \
         u32* out_abort_code, u8* out_reply, u8 block), \
        (board, node, index, subindex, length, data, out_abort_code, out_reply, block)) \
    LOOKED_UP(SDOAbortTransmit, 20021, 20021) \
    CALLED(PDOWrite, 20022, 20022, \
        (u8 board, u16 cob_id, u8 offset, u8 length, const u8* data, u8 block), \
        (board, cob_id, offset, length, data, block)) \
    LOOKED_UP(PDORemote, 20021, 20023) \
    LOOKED_UP(SetPDORemotePolling, 20022, 20024) \
    LOOKED_UP(GetPDOLastData, 20023, 20025) \
    CALLED(GetMultiPDOData, 20024, 20026, \
        (u8 board, u8 count, const u16* cob_ids, u8* out_status, u8* out_lengths, u8* out_data, \
         u8 block), \
        (board, count, cob_ids, out_status, out_lengths, out_data, block)) \
    CALLED_3(GetMultiPDOData_Fast, 20027, \
        (u8 board, u8 count, const u16* cob_ids, u8* out_lengths, u8* out_data), \
        (board, count, cob_ids, out_lengths, out_data)) \
    CALLED(GetRxPDOID, 20025, 20028, \
        (u8 board, u8 node, u8* out_count, u16* out_cob_ids, u8 block), \
        (board, node, out_count, out_cob_ids, block)) \
    LOOKED_UP(GetTxPDOID, 20026, 20029) \
    CALLED(InstallPDO, 20027, 20030, \
        (u8 board, u8 node, u16 cob_id, u8 direction, u8 pdo_number, u8 block), \
        (board, node, cob_id, direction, pdo_number, block)) \
    CALLED(DynamicPDO, 20028, 20031, \
        (u8 board, u8 node, u16 cob_id, u8 direction, u8 entry, u32 mapping, u8 block), \
        (board, node, cob_id, direction, entry, mapping, block)) \
    CALLED(RemovePDO, 20029, 20032, \
        (u8 board, u8 node, u16 cob_id, u8 reserved, u8 block), \
        (board, node, cob_id, reserved, block)) \
    LOOKED_UP(ChangePDOID, 20030, 20033) \
    LOOKED_UP(GetPDOMapInfo, 20031, 20034) \
    LOOKED_UP(InstallPDO_List, 20032, 20035) \
    LOOKED_UP(RemovePDO_List, 20033, 20036) \
    CALLED(PDOUseEntry, 20034, 20037, \
        (u8 board, u16 cob_id, u8 entries, u8 block), \
        (board, cob_id, entries, block)) \
    CALLED(PDOTxType, 20035, 20038, \
        (u8 board, u16 cob_id, u8 transmission_type, u8 block), \
        (board, cob_id, transmission_type, block)) \
    CALLED(PDOEventTimer, 20036, 20039, \
        (u8 board, u16 cob_id, u16 milliseconds, u8 block), \
        (board, cob_id, milliseconds, block)) \
    CALLED(ChangeSYNCID, 20037, 20040, \
        (u8 board, u8 node, u16 cob_id, u8 block), \
        (board, node, cob_id, block)) \
    LOOKED_UP(SetSYNC_List, 20038, 20041) \
    LOOKED_UP(GetSYNCID, 20039, 20042) \
    CALLED(SendSYNCMsg, 20040, 20043, \
        (u8 board, u16 cob_id, u16 period_ms, u8 count, u8 block), \
        (board, cob_id, period_ms, count, block)) \
    LOOKED_UP(GetCyclicSYNCInfo, 20041, 20044) \
    LOOKED_UP(ChangeEMCYID, 20042, 20045) \
    LOOKED_UP(SetEMCY_List, 20043, 20046) \
    LOOKED_UP(GetEMCYID, 20044, 20047) \
    LOOKED_UP(ReadLastEMCY, 20045, 20048) \
    CALLED(InstallEMCYISR, 20046, 20049, (u8 board, EventHandler handler), (board, handler)) \
    LOOKED_UP(RemoveEMCYISR, 20047, 20050) \
    CALLED(InstallNMTErrISR, 20048, 20051, (u8 board, EventHandler handler), (board, handler)) \
    LOOKED_UP(RemoveNMTErrISR, 20049, 20052) \
    CALLED(GetEMCYData, 20050, 20053, \
        (u8* out_board, u8* out_node, u8* out_data), \
        (out_board, out_node, out_data)) \
    CALLED(GetNMTError, 20051, 20054, \
        (u8* out_board, u8* out_node, u8* out_state), \
        (out_board, out_node, out_state)) \
    LOOKED_UP(InstallReadSDOISR, 20052, 20055) \
    LOOKED_UP(RemoveReadSDOISR, 20053, 20056) \
    LOOKED_UP(InstallWriteSDOISR, 20052, 20057) \
    LOOKED_UP(RemoveWriteSDOISR, 20053, 20058) \
    LOOKED_UP(InstallRxPDOISR, 20054, 20059) \
    LOOKED_UP(RemoveRxPDOISR, 20055, 20060) \
    LOOKED_UP(InstallRemotePDOISR, 20056, 20061) \
    LOOKED_UP(RemoveRemotePDOISR, 20057, 20062) \
    LOOKED_UP(GetMasterReadSDOEvent, 20058, 20063) \
    LOOKED_UP(GetMasterWriteSDOEvent, 20059, 20064) \
    LOOKED_UP(ResponseMasterSDO, 20060, 20065) \
    LOOKED_UP(GetMasterRemotePDOEvent, 20061, 20066) \
    LOOKED_UP(GetMasterRxPDOEvent, 20062, 20067) \
    LOOKED_UP(ResponseMasterPDO, 20063, 20068) \
    CALLED(GetBootUpNodeAfterAdd, 20064, 20069, \
        (u8* out_board, u8* out_node), \
        (out_board, out_node)) \
    CALLED(InstallBootUpISR, 20065, 20070, (u8 board, EventHandler handler), (board, handler)) \
    LOOKED_UP(RemoveBootUpISR, 20066, 20071) \
    CALLED(RemoveAndResetNode, 20067, 20072, (u8 board, u8 node, u8 block), (board, node, block)) \
    CALLED_3(InstallSYNCGroupISR, 20073, (u8 board, EventHandler handler), (board, handler)) \
    LOOKED_UP_3(RemoveSYNCGroupISR, 20074) \
    CALLED_3(GetSYNCGroupStopState, 20075, \
        (u8* out_board, u8* out_stop_state), \
        (out_board, out_stop_state)) \
    CALLED_3(SyncGroupClear, 20076, (u8 board, u8 mode), (board, mode)) \
    CALLED_3(SyncGroupCycUpdata, 20077, \
        (u8 board, u8 cycles, u8 records_per_cycle, const u16* cob_ids, const u8* records, \
         u8 block), \
        (board, cycles, records_per_cycle, cob_ids, records, block)) \
    LOOKED_UP_3(SyncGroupCycUpdata_Fast, 20077) \
    CALLED_3(SyncGroupCycSend, 20078, \
        (u8 board, u8 mode, u16 period_100us, u8 block), \
        (board, mode, period_100us, block))

// The parenthesised list without its parentheses.
#define ZEPHREL_MASTER_UNPARENTHESISE(...) __VA_ARGS__

namespace zephrel::master_interface {

// The type of each operation that the library calls, e.g. fn::InitMaster.
namespace fn {
#define ZEPHREL_MASTER_FUNCTION_TYPE(name, tolvane, nimbrel, parameters, arguments) \
    using name = u16(ZEPHREL_MASTER_CALL*) parameters;
#define ZEPHREL_MASTER_FUNCTION_TYPE_3(name, nimbrel, parameters, arguments) \
    using name = u16(ZEPHREL_MASTER_CALL*) parameters;
#define ZEPHREL_MASTER_NO_TYPE(...)
ZEPHREL_MASTER_OPERATIONS(ZEPHREL_MASTER_FUNCTION_TYPE, ZEPHREL_MASTER_NO_TYPE,
                          ZEPHREL_MASTER_FUNCTION_TYPE_3, ZEPHREL_MASTER_NO_TYPE)
#undef ZEPHREL_MASTER_FUNCTION_TYPE
#undef ZEPHREL_MASTER_FUNCTION_TYPE_3
#undef ZEPHREL_MASTER_NO_TYPE
}  // namespace fn

}  // namespace zephrel::master_interface
