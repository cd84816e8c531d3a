// Dispatch wrappers: one per master-library operation that the library calls. Each forwards its
// arguments to the entry of the variant that the master type selects and returns its result
// unchanged; without a master type (or without an entry) it returns 10000, and the operations
// that only variant 3 offers return 12345 under master type 1.
#pragma once

#include "master/master_api.h"

namespace zephrel::master {

u16 InitMaster(u8 board, u8 node, u32 setting, u8 block);
u16 ShutdownMaster(u8 board);
u16 AddNode(u8 board, u8 node, u8 mode, u16 p1, u16 p2, u8 block);
u16 RemoveNode(u8 board, u8 node, u8 block);
u16 RemoveAndResetNode(u8 board, u8 node, u8 block);
u16 NMTChangeState(u8 board, u8 node, u8 command, u8 block);
u16 NMTHeartbeat(u8 board, u8 node, u16 producer_ms, u16 consumer_ms, u8 block);
u16 SDOReadData(u8 board, u8 node, u16 index, u8 subindex, u32* out_length, u8* out_data,
                u8 block);
u16 SDOWriteData(u8 board, u8 node, u16 index, u8 subindex, u32 length, const u8* data,
                 u32* out_abort_code, u8* out_reply, u8 block);
u16 GetMultiPDOData(u8 board, u8 count, const u16* cob_ids, u8* out_status, u8* out_lengths,
                    u8* out_data, u8 block);
u16 GetMultiPDOData_Fast(u8 board, u8 count, const u16* cob_ids, u8* out_lengths, u8* out_data);
u16 PDOWrite(u8 board, u16 cob_id, u8 offset, u8 length, const u8* data, u8 block);
u16 InstallPDO(u8 board, u8 node, u16 cob_id, u8 direction, u8 pdo_number, u8 block);
u16 RemovePDO(u8 board, u8 node, u16 cob_id, u8 reserved, u8 block);
u16 DynamicPDO(u8 board, u8 node, u16 cob_id, u8 direction, u8 entry, u32 mapping, u8 block);
u16 GetRxPDOID(u8 board, u8 node, u8* out_count, u16* out_cob_ids, u8 block);
u16 PDOUseEntry(u8 board, u16 cob_id, u8 entries, u8 block);
u16 PDOTxType(u8 board, u16 cob_id, u8 transmission_type, u8 block);
u16 PDOEventTimer(u8 board, u16 cob_id, u16 milliseconds, u8 block);
u16 ChangeSYNCID(u8 board, u8 node, u16 cob_id, u8 block);
u16 SendSYNCMsg(u8 board, u16 cob_id, u16 period_ms, u8 count, u8 block);
u16 InstallEMCYISR(u8 board, EventHandler handler);
u16 InstallNMTErrISR(u8 board, EventHandler handler);
u16 InstallBootUpISR(u8 board, EventHandler handler);
u16 InstallSYNCGroupISR(u8 board, EventHandler handler);
u16 GetNMTError(u8* out_board, u8* out_node, u8* out_state);
u16 GetEMCYData(u8* out_board, u8* out_node, u8* out_data);
u16 GetBootUpNodeAfterAdd(u8* out_board, u8* out_node);
u16 GetSYNCGroupStopState(u8* out_board, u8* out_stop_state);
u16 SyncGroupClear(u8 board, u8 mode);
u16 SyncGroupCycUpdata(u8 board, u8 cycles, u8 records_per_cycle, const u16* cob_ids,
                       const u8* records, u8 block);
u16 SyncGroupCycSend(u8 board, u8 mode, u16 period_100us, u8 block);

}  // namespace zephrel::master
