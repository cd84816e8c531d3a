/*
 * The simulated CANopen master libraries: libTolvane.so (operations Tolvane_...) and
 * libNimbrelW.so (Nimbrel_...), built from one source. Besides the master operations each
 * exports this control interface, with the prefix TolvaneSim_ or NimbrelSim_, through which
 * tests and demos set the simulated network up and read what the library did to it.
 *
 * Results the simulated master operations return (besides what a script makes them return):
 *   0   SIM_OK                      done
 *   1   SIM_ERR_BOARD               the board's master is not initialised
 *   2   SIM_ERR_ARGUMENT            a null pointer, node number 0 or above 127, or count 0
 *   3   SIM_ERR_NODE_NOT_ADDED      the node was never added (or was removed)
 *   4   SIM_ERR_NO_EVENT            a Get... operation found no event to report
 *   10  SIM_ERR_NODE_ALREADY_ADDED  AddNode of a node that is already added (it stays added)
 *   20  SIM_ERR_SDO_NO_OBJECT       SDO upload of an object that nobody stored
 *   27  SIM_ERR_PDO_INSTALLED       InstallPDO of a COB-ID that is already installed
 *   28  SIM_ERR_PDO_NOT_INSTALLED   RemovePDO, DynamicPDO or PDOUseEntry of a COB-ID that is not
 *   30  SIM_ERR_SYNC_GROUP_FULL     SyncGroupCycUpdata while the sync group holds as many batches
 *                                   as it has room for
 */
#ifndef ZEPHREL_SIM_MASTER_H
#define ZEPHREL_SIM_MASTER_H

#include <stdint.h>

#define SIM_OK 0u
#define SIM_ERR_BOARD 1u
#define SIM_ERR_ARGUMENT 2u
#define SIM_ERR_NODE_NOT_ADDED 3u
#define SIM_ERR_NO_EVENT 4u
#define SIM_ERR_NODE_ALREADY_ADDED 10u
#define SIM_ERR_SDO_NO_OBJECT 20u
#define SIM_ERR_PDO_INSTALLED 27u
#define SIM_ERR_PDO_NOT_INSTALLED 28u
#define SIM_ERR_SYNC_GROUP_FULL 30u

#ifdef __cplusplus
extern "C" {
#endif

/*
 * PREFIX##Sim_Reset: forgets boards, nodes, objects, PDOs, handlers, scripts and recorded calls.
 * PREFIX##Sim_SetClock: the millisecond clock that stamps recorded calls (null: steady clock).
 * PREFIX##Sim_CallCount / CallText / CallTime: the recorded operation calls, oldest first; the
 *   text reads "Operation(arg, arg, ...) = result" with buffers as [0F 00]; CallText returns the
 *   text's length and writes at most size - 1 characters and a terminating zero.
 * PREFIX##Sim_ClearCalls: forgets the recorded calls only.
 * PREFIX##Sim_RestartScripts: forgets every script, and the next call of each operation counts
 *   as its first for scripts made from here on; the recorded calls stay.
 * PREFIX##Sim_Script: operation (name without prefix) answers result on its call-th call since
 *   the reset (counted from 1), or on every call when call is 0. A nonzero scripted result
 *   leaves the operation without effect; a scripted 0 lets it act and answer 0.
 * PREFIX##Sim_SetTxPdo: transmit PDO data that GetMultiPDOData(_Fast) reports for a COB-ID.
 * PREFIX##Sim_SetObject / GetObject: a node's object dictionary entry; GetObject returns the
 *   entry's length (0 when absent) and copies at most size bytes.
 * PREFIX##Sim_Inject...: makes the event known to the Get... operation and runs the board's
 *   installed handler on a thread of the simulator; returns when the handler has returned, 1 if
 *   a handler ran, 0 if none was installed. InjectSyncGroupStop first stops the board's sync
 *   group (what it holds stays).
 *
 * The sync group of a board (master type 3 only): SyncGroupCycUpdata takes a batch of cycles
 * while the group holds fewer batches than its room (2 unless set), SyncGroupCycSend starts
 * transmitting one cycle per period on a thread of the simulator, SyncGroupClear stops it and
 * drops what it holds. A batch of 0 cycles is taken without holding anything.
 * PREFIX##Sim_SetSyncGroupRoom: how many batches the board's group holds at most.
 * PREFIX##Sim_SetSyncGroupManual: nonzero: transmission starts no thread; cycles pass only
 *   through ConsumeSyncCycles. Reset goes back to the thread.
 * PREFIX##Sim_ConsumeSyncCycles: while the group transmits, passes cycles cycles; returns how
 *   many of them carried records (a cycle with nothing held transmits nothing).
 * PREFIX##Sim_SyncGroupPending: cycles taken and not yet transmitted.
 * PREFIX##Sim_SyncGroupRunning: 1 while the group transmits.
 * PREFIX##Sim_SyncGroupRecords: every record transmitted for cob_id since the reset, oldest
 *   first, 8 bytes each; returns their number and copies at most max_records.
 */
#define ZEPHREL_SIM_CONTROL(PREFIX)                                                              \
    void PREFIX##Sim_Reset(void);                                                                \
    void PREFIX##Sim_SetClock(uint32_t (*clock)(void));                                          \
    uint32_t PREFIX##Sim_CallCount(void);                                                        \
    uint32_t PREFIX##Sim_CallText(uint32_t call, char* text, uint32_t size);                     \
    uint32_t PREFIX##Sim_CallTime(uint32_t call);                                                \
    void PREFIX##Sim_ClearCalls(void);                                                           \
    void PREFIX##Sim_RestartScripts(void);                                                       \
    void PREFIX##Sim_Script(const char* operation, uint32_t call, uint16_t result);              \
    void PREFIX##Sim_SetTxPdo(uint8_t board, uint16_t cob_id, const uint8_t* data,               \
                              uint8_t length);                                                   \
    void PREFIX##Sim_SetObject(uint8_t board, uint8_t node, uint16_t index, uint8_t subindex,    \
                               const uint8_t* data, uint32_t length);                            \
    uint32_t PREFIX##Sim_GetObject(uint8_t board, uint8_t node, uint16_t index,                  \
                                   uint8_t subindex, uint8_t* data, uint32_t size);              \
    int PREFIX##Sim_InjectBootUp(uint8_t board, uint8_t node);                                   \
    int PREFIX##Sim_InjectNmtError(uint8_t board, uint8_t node, uint8_t state);                  \
    int PREFIX##Sim_InjectEmergency(uint8_t board, uint8_t node, const uint8_t* data);           \
    int PREFIX##Sim_InjectSyncGroupStop(uint8_t board, uint8_t stop_state);                      \
    void PREFIX##Sim_SetSyncGroupRoom(uint8_t board, uint32_t batches);                          \
    void PREFIX##Sim_SetSyncGroupManual(int manual);                                             \
    uint32_t PREFIX##Sim_ConsumeSyncCycles(uint8_t board, uint32_t cycles);                      \
    uint32_t PREFIX##Sim_SyncGroupPending(uint8_t board);                                        \
    int PREFIX##Sim_SyncGroupRunning(uint8_t board);                                             \
    uint32_t PREFIX##Sim_SyncGroupRecords(uint8_t board, uint16_t cob_id, uint8_t* records,      \
                                          uint32_t max_records);

ZEPHREL_SIM_CONTROL(Tolvane)
ZEPHREL_SIM_CONTROL(Nimbrel)

#ifdef __cplusplus
}
#endif

#endif /* ZEPHREL_SIM_MASTER_H */
