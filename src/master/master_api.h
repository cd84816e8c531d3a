// Binary interface of the CANopen master library operations that the library calls: every one
// returns a 16-bit result (0 = success) and uses the platform's C calling convention. Pointer
// arguments named out_* are written by the master library.
#pragma once

#include <cstdint>

#if defined(_WIN32)
#define ZEPHREL_MASTER_CALL __cdecl
#else
#define ZEPHREL_MASTER_CALL
#endif

namespace zephrel::master {

using u8 = std::uint8_t;
using u16 = std::uint16_t;
using u32 = std::uint32_t;

using EventHandler = void(ZEPHREL_MASTER_CALL*)(void);

// Last argument of the blocking operations: wait for the master library's confirmation.
constexpr u8 kBlock = 1;

// The eight data bytes of one PDO or expedited SDO transfer.
constexpr u32 kDataBytes = 8;

namespace fn {
using InitMaster = u16(ZEPHREL_MASTER_CALL*)(u8 board, u8 node, u32 setting, u8 block);
using ShutdownMaster = u16(ZEPHREL_MASTER_CALL*)(u8 board);
using AddNode = u16(ZEPHREL_MASTER_CALL*)(u8 board, u8 node, u8 mode, u16 p1, u16 p2, u8 block);
using RemoveNode = u16(ZEPHREL_MASTER_CALL*)(u8 board, u8 node, u8 block);
using RemoveAndResetNode = RemoveNode;
using NMTChangeState = u16(ZEPHREL_MASTER_CALL*)(u8 board, u8 node, u8 command, u8 block);
using NMTHeartbeat = u16(ZEPHREL_MASTER_CALL*)(u8 board, u8 node, u16 producer_ms,
                                               u16 consumer_ms, u8 block);
using SDOReadData = u16(ZEPHREL_MASTER_CALL*)(u8 board, u8 node, u16 index, u8 subindex,
                                              u32* out_length, u8* out_data, u8 block);
using SDOWriteData = u16(ZEPHREL_MASTER_CALL*)(u8 board, u8 node, u16 index, u8 subindex,
                                               u32 length, const u8* data, u32* out_abort_code,
                                               u8* out_reply, u8 block);
using GetMultiPDOData = u16(ZEPHREL_MASTER_CALL*)(u8 board, u8 count, const u16* cob_ids,
                                                  u8* out_status, u8* out_lengths, u8* out_data,
                                                  u8 block);
using GetMultiPDOData_Fast = u16(ZEPHREL_MASTER_CALL*)(u8 board, u8 count, const u16* cob_ids,
                                                       u8* out_lengths, u8* out_data);
using PDOWrite = u16(ZEPHREL_MASTER_CALL*)(u8 board, u16 cob_id, u8 offset, u8 length,
                                           const u8* data, u8 block);
using InstallPDO = u16(ZEPHREL_MASTER_CALL*)(u8 board, u8 node, u16 cob_id, u8 direction,
                                             u8 pdo_number, u8 block);
using RemovePDO = u16(ZEPHREL_MASTER_CALL*)(u8 board, u8 node, u16 cob_id, u8 reserved, u8 block);
using DynamicPDO = u16(ZEPHREL_MASTER_CALL*)(u8 board, u8 node, u16 cob_id, u8 direction,
                                             u8 entry, u32 mapping, u8 block);
using GetRxPDOID = u16(ZEPHREL_MASTER_CALL*)(u8 board, u8 node, u8* out_count,
                                             u16* out_cob_ids, u8 block);
using PDOUseEntry = u16(ZEPHREL_MASTER_CALL*)(u8 board, u16 cob_id, u8 entries, u8 block);
using PDOTxType = u16(ZEPHREL_MASTER_CALL*)(u8 board, u16 cob_id, u8 transmission_type, u8 block);
using PDOEventTimer = u16(ZEPHREL_MASTER_CALL*)(u8 board, u16 cob_id, u16 milliseconds, u8 block);
using ChangeSYNCID = u16(ZEPHREL_MASTER_CALL*)(u8 board, u8 node, u16 cob_id, u8 block);
using SendSYNCMsg = u16(ZEPHREL_MASTER_CALL*)(u8 board, u16 cob_id, u16 period_ms, u8 count,
                                              u8 block);
using InstallISR = u16(ZEPHREL_MASTER_CALL*)(u8 board, EventHandler handler);
using GetNMTError = u16(ZEPHREL_MASTER_CALL*)(u8* out_board, u8* out_node, u8* out_state);
using GetEMCYData = u16(ZEPHREL_MASTER_CALL*)(u8* out_board, u8* out_node, u8* out_data);
using GetBootUpNodeAfterAdd = u16(ZEPHREL_MASTER_CALL*)(u8* out_board, u8* out_node);
using GetSYNCGroupStopState = u16(ZEPHREL_MASTER_CALL*)(u8* out_board, u8* out_stop_state);
using SyncGroupClear = u16(ZEPHREL_MASTER_CALL*)(u8 board, u8 mode);
using SyncGroupCycUpdata = u16(ZEPHREL_MASTER_CALL*)(u8 board, u8 cycles, u8 records_per_cycle,
                                                     const u16* cob_ids, const u8* records,
                                                     u8 block);
using SyncGroupCycSend = u16(ZEPHREL_MASTER_CALL*)(u8 board, u8 mode, u16 period_100us, u8 block);
}  // namespace fn

}  // namespace zephrel::master
