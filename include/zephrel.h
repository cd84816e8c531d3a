/**
 * \file zephrel.h
 * Zephrel: motion control of CiA 402 servo drives on CANopen.
 *
 * Every function returns a 16-bit result code (ZEPHREL_OK on success) and writes the values it
 * reports through pointers that the caller supplies. Board numbers select a port of the CANopen
 * master library, node numbers are CANopen node-IDs 1 to 127. The header compiles as C99 and C++.
 */
#ifndef ZEPHREL_H
#define ZEPHREL_H

#include <stdint.h>

#if defined(_WIN32)
#  define ZEPHREL_CALL __cdecl
#  if defined(ZEPHREL_BUILDING_LIBRARY)
#    define ZEPHREL_API __declspec(dllexport)
#  else
#    define ZEPHREL_API __declspec(dllimport)
#  endif
#else
#  define ZEPHREL_CALL
#  define ZEPHREL_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Result codes ------------------------------------------------------------------------ */

/** Any value not listed here is a result of the master library passed through unchanged. */
#define ZEPHREL_OK                        0u
#define ZEPHREL_ERR_QUEUE_FULL            34u    /**< interpolation queue holds 100 commands */
#define ZEPHREL_MASTER_PASSED_THROUGH     35u    /**< master-library result never mapped by the
                                                    object-dictionary access functions */
#define ZEPHREL_ERR_CONTROLWORD           101u   /**< controlword write failed */
#define ZEPHREL_ERR_MODE_OF_OPERATION     103u   /**< mode of operation (or homing, clear-pulse
                                                    object) download failed */
#define ZEPHREL_ERR_VELOCITY_CHANGE_MODE  104u   /**< velocity change outside profile position */
#define ZEPHREL_ERR_TARGET_POSITION       106u   /**< 0x607A (or home offset 0x607C) download */
#define ZEPHREL_ERR_VELOCITY              108u   /**< 0x6081, 0x60FF or 0x6099 download */
#define ZEPHREL_ERR_TORQUE_LIMIT_READ     109u   /**< torque limit parameter upload */
#define ZEPHREL_ERR_TARGET_TORQUE         110u   /**< 0x6071 download */
#define ZEPHREL_ERR_ACCELERATION          112u   /**< 0x6083 download */
#define ZEPHREL_ERR_DECELERATION          114u   /**< 0x6084 download */
#define ZEPHREL_ERR_TORQUE_SLOPE          115u   /**< 0x6087 download */
#define ZEPHREL_ERR_PDO_READ              117u   /**< transmit PDO data read */
#define ZEPHREL_ERR_ALARM_CLEAR           118u   /**< alarm clear (0x2001) download */
#define ZEPHREL_ERR_SDO_UPLOAD            119u   /**< SDO upload */
#define ZEPHREL_ERR_KEYPAD_GROUP          121u   /**< keypad group 15 or more */
#define ZEPHREL_ERR_KEYPAD_NUMBER         122u   /**< keypad number 255 */
#define ZEPHREL_ERR_KEYPAD_LENGTH         123u   /**< keypad value length 0 or above 4 */
#define ZEPHREL_ERR_NODE_NOT_READY        124u   /**< drive not initialised, or NMT error since */
#define ZEPHREL_ERR_NODE_NUMBER           125u   /**< node number 0, or above 127 */
#define ZEPHREL_ERR_BAD_ARGUMENT          126u   /**< null pointer, count or size out of range */
#define ZEPHREL_ERR_NO_MASTER             10000u /**< no master type set, or master type not 1/3 */
#define ZEPHREL_ERR_MASTER_TYPE_IN_USE    10001u /**< a board is initialised under the other type */
#define ZEPHREL_ERR_NOT_IN_VARIANT        12345u /**< operation only in the master type 3 library */
#define ZEPHREL_ERR_LOAD_LIBRARY          20000u /**< master library file could not be loaded */
#define ZEPHREL_ERR_LOOKUP_FIRST          20001u /**< 20001..20078: an operation was not found */
#define ZEPHREL_ERR_LOOKUP_LAST           20078u /**< the last of the look-up codes */
#define ZEPHREL_ERR_DRIVE_TYPE            30000u /**< drive type not handled by the function */
#define ZEPHREL_VERSION                   0x2015u /**< version 2.0.1.5, Zephrel_DLLVersion */

/* Master types given to Zephrel_InitMaster. */
#define ZEPHREL_MASTER_TOLVANE            1u /**< master type of the Tolvane master library */
#define ZEPHREL_MASTER_NIMBRELW           3u /**< master type of the NimbrelW master library */

/* ---- Library and master ------------------------------------------------------------------ */

/** Stores ZEPHREL_VERSION through version and returns ZEPHREL_VERSION (126: version is null). */
ZEPHREL_API uint16_t ZEPHREL_CALL Zephrel_DLLVersion(uint16_t *version);

/** Loads the master library of master_type (1 Tolvane, 3 NimbrelW) when the board was never
 * initialised, then initialises the board. setting is the master library's own: the library
 * hands it to the master's InitMaster unchanged and gives it no meaning (a master library may
 * take it as the board's configuration word, such as its bit rate; Zephrel's own master
 * libraries keep it and take their configuration from their settings instead: give 0 there).
 * Results: 0; 0 at once for a board already initialised; 10000 for another master type;
 * 10001 while another board is initialised under the other master type (every board runs on
 * one master library: shut the others down first); 20000 to 20078 when loading or a look-up
 * failed; the master library's result otherwise. */
ZEPHREL_API uint16_t ZEPHREL_CALL Zephrel_InitMaster(uint8_t master_type, uint8_t board,
                                                      uint32_t setting);

/** Stops interpolated motion, then shuts the board's master down.
 * Results: 0; 10000 before any master was initialised; the master library's result (the board
 * then stays initialised, with its event handlers). */
ZEPHREL_API uint16_t ZEPHREL_CALL Zephrel_ShutdownMaster(uint8_t board);

/* ---- Drive registration and initialisation ----------------------------------------------- */

/** Registers a drive of drive_type (0 to 4). p1 and p2 are the master library's own node
 * parameters (for example a guarding or heartbeat setting of a master library that takes them):
 * they go to the master's AddNode unchanged, and the latest pair, whatever node it was given for,
 * is used again when a drive that boots up is added anew. Zephrel's own master libraries take
 * no meaning from them: give 0, 0 there.
 * Results: 0; 10 (node already known to the master, registered all the same); 125; 30000 for a
 * drive type above 4; the master library's result. */
ZEPHREL_API uint16_t ZEPHREL_CALL Zephrel_AddMotor(uint8_t board, uint8_t node, uint16_t p1,
                                                    uint16_t p2, uint16_t drive_type);

/** Switches the drive off and removes it. Results: 125; the master's RemoveAndResetNode result. */
ZEPHREL_API uint16_t ZEPHREL_CALL Zephrel_CloseMotor(uint8_t board, uint8_t node);

/** Configures a registered drive: PDOs, callbacks, ready mark, NMT start. event_time (ms, 0 taken
 * as 1) is the transmit PDO event timer, or the SYNC period for drive type 4.
 * Results: 0; 30000 for a node that is not registered; the failing step's result. */
ZEPHREL_API uint16_t ZEPHREL_CALL Zephrel_InitMotor(uint8_t board, uint8_t node,
                                                     uint16_t event_time);

/* ---- Power state and status -------------------------------------------------------------- */

/** Switches the power stage on (nonzero) or off. Results: 0; 101; 35; 125; 30000. */
ZEPHREL_API uint16_t ZEPHREL_CALL Zephrel_Servo_ON_OFF(uint8_t board, uint8_t node, uint8_t on);

/** Stores 1 through on when the drive reports Operation Enabled, else 0.
 * Results: 0; 35; 117; 124; 125; 126 (on is null); 30000. */
ZEPHREL_API uint16_t ZEPHREL_CALL Zephrel_IsServoON(uint8_t board, uint8_t node, uint8_t *on);

/** Reports the mode of operation last set by the library (mode, required) and, where the
 * pointers are given, the ready, fault, warning and target-reached bits and the statusword.
 * Results: 0; 35; 117; 124; 125; 126 (mode is null); 30000. */
ZEPHREL_API uint16_t ZEPHREL_CALL Zephrel_MotorStatus(uint8_t board, uint8_t node, uint8_t *mode,
                                                       uint8_t *ready, uint8_t *fault,
                                                       uint8_t *warning, uint8_t *target_reached,
                                                       uint16_t *statusword);

/** Digital output state of a drive of type 1. Results: 0; 35; 117; 124; 125; 126; 30000. */
ZEPHREL_API uint16_t ZEPHREL_CALL Zephrel_ServoDOStatus(uint8_t board, uint8_t node,
                                                         uint32_t *outputs);

/** Current alarm code. Results: 0; 35; 117; 124; 125; 126; 30000; the SDO upload's result for
 * drive types 2 and 4. */
ZEPHREL_API uint16_t ZEPHREL_CALL Zephrel_GetServoAlarm(uint8_t board, uint8_t node,
                                                         uint32_t *alarm);

/** Actual position (0x6064) from the first transmit PDO. Results: 0; 35; 117; 124; 125; 126. */
ZEPHREL_API uint16_t ZEPHREL_CALL Zephrel_PP_CurrentPosition(uint8_t board, uint8_t node,
                                                              int32_t *position);
/** Actual velocity (0x606C) from the second transmit PDO. Results: 0; 35; 117; 124; 125; 126. */
ZEPHREL_API uint16_t ZEPHREL_CALL Zephrel_PV_CurrentVelocity(uint8_t board, uint8_t node,
                                                              int32_t *velocity);
/** Actual torque (0x6077, zero-extended from 16 bits) from the second transmit PDO.
 * Results: 0; 35; 117; 124; 125; 126. */
ZEPHREL_API uint16_t ZEPHREL_CALL Zephrel_PT_CurrentTorque(uint8_t board, uint8_t node,
                                                            uint32_t *torque);

/* ---- Drive auxiliaries ------------------------------------------------------------------- */

/** Switches the torque limit off (limit 0) or on with limit; leaves the drive switched off.
 * Results: 0; 109; 35; 125; a failing download's or the switch-off's result. */
ZEPHREL_API uint16_t ZEPHREL_CALL Zephrel_TorqueLimit(uint8_t board, uint8_t node, uint16_t limit);

/** Makes the drive's actual position equal to position (homing method 35); leaves the drive on,
 * in homing mode. Results: 0; 101 (the homing start was not taken); 103; 106; 35; 125. */
ZEPHREL_API uint16_t ZEPHREL_CALL Zephrel_ClearPulse(uint8_t board, uint8_t node, int32_t position);

/** Writes the low length bytes (1 to 4) of value to keypad parameter group/number (object
 * 0x2000 + 0x100 * group + number). Results: 0; 121; 122; 123 (length 0 or above 4, nothing
 * sent); 125; the download's result. */
ZEPHREL_API uint16_t ZEPHREL_CALL Zephrel_SetKeypad(uint8_t board, uint8_t node, uint8_t group,
                                                     uint8_t number, uint8_t length,
                                                     uint32_t value);

/** Reads a keypad parameter; both outputs are cleared first.
 * Results: 0; 35; 119; 121; 122; 125; 126. */
ZEPHREL_API uint16_t ZEPHREL_CALL Zephrel_GetKeypad(uint8_t board, uint8_t node, uint8_t group,
                                                     uint8_t number, uint8_t *length,
                                                     uint32_t *value);

/** SDO upload into the caller's 8-byte buffer. Results: 0; 35; 119; 125; 126. */
ZEPHREL_API uint16_t ZEPHREL_CALL Zephrel_SDOReadData(uint8_t board, uint8_t node, uint16_t index,
                                                       uint8_t subindex, uint32_t *length,
                                                       uint8_t *data);

/** SDO download of length bytes. Results: 125; 126; the master library's result, unmapped. */
ZEPHREL_API uint16_t ZEPHREL_CALL Zephrel_SDOWriteData(uint8_t board, uint8_t node, uint16_t index,
                                                        uint8_t subindex, uint8_t length,
                                                        const uint8_t *data);

/* ---- Drive reset ------------------------------------------------------------------------- */

/** Soft reset (hard = 0): fault-reset controlword, switched on again if it was on. Hard reset:
 * NMT reset node and a new initialisation. Results: 0; 101; 35; 125; InitMotor's result. */
ZEPHREL_API uint16_t ZEPHREL_CALL Zephrel_Servo_Reset(uint8_t board, uint8_t node, uint8_t hard);

/** Clears the manufacturer alarm (drive types 1, 3, 4). Results: 0; 118; 35; 125; 30000. */
ZEPHREL_API uint16_t ZEPHREL_CALL Zephrel_ResetAlarm(uint8_t board, uint8_t node);

/* ---- Single-axis motion ------------------------------------------------------------------ */

/** Profile position move. Results: 0; 101; 103; 106; 108; 112; 114; 35; 125; 30000; the
 * switch-on's or switch-off's result. */
ZEPHREL_API uint16_t ZEPHREL_CALL Zephrel_PP_MotionMove(uint8_t board, uint8_t node,
                                                         uint8_t immediate, uint8_t absolute,
                                                         int32_t target, uint32_t acceleration,
                                                         uint32_t velocity, uint32_t deceleration);

/** Queued relative profile position move of distance. Results as Zephrel_PP_MotionMove. */
ZEPHREL_API uint16_t ZEPHREL_CALL Zephrel_PP_JOGMove(uint8_t board, uint8_t node, int32_t distance,
                                                      uint32_t acceleration, uint32_t velocity,
                                                      uint32_t deceleration);

/** Changes the profile of the profile position move under way.
 * Results: 0; 101; 104; 106; 108; 112; 114; 35; 125; Zephrel_MotorStatus's failures. */
ZEPHREL_API uint16_t ZEPHREL_CALL Zephrel_PP_SetVelocity(uint8_t board, uint8_t node,
                                                          uint32_t acceleration, uint32_t velocity,
                                                          uint32_t deceleration);

/** Profile velocity move. Results: 0; 103; 108; 112; 114; 35; 125; 30000; the switch-on's
 * result. */
ZEPHREL_API uint16_t ZEPHREL_CALL Zephrel_PV_MotionMove(uint8_t board, uint8_t node,
                                                         uint32_t acceleration, int32_t velocity,
                                                         uint32_t deceleration);
/** Profile velocity jog: the same sequence and results as Zephrel_PV_MotionMove. */
ZEPHREL_API uint16_t ZEPHREL_CALL Zephrel_PV_JOGMove(uint8_t board, uint8_t node,
                                                      uint32_t acceleration, int32_t velocity,
                                                      uint32_t deceleration);

/** Profile torque move. Results: 0; 103; 110; 115; 35; 125; 30000; the switch-on's result. */
ZEPHREL_API uint16_t ZEPHREL_CALL Zephrel_PT_MotionMove(uint8_t board, uint8_t node,
                                                         uint32_t torque_slope, int16_t torque);

/** Starts the drive's homing method. Results: 0; 101 (the homing start was not taken); 103; 108;
 * 117; 119; 35; 125; 30000. */
ZEPHREL_API uint16_t ZEPHREL_CALL Zephrel_HM_HomeMove(uint8_t board, uint8_t node, uint8_t method,
                                                       uint32_t switch_speed, uint32_t zero_speed,
                                                       uint32_t acceleration);

/** Quick stop with deceleration (drive type 4: Disable Voltage, then enabled again; a drive that
 * does not take Disable Voltage is not enabled again). Results: 0; 101; 35; 125. */
ZEPHREL_API uint16_t ZEPHREL_CALL Zephrel_MotionStop(uint8_t board, uint8_t node,
                                                      uint32_t deceleration);

/* ---- Synchronised motion ----------------------------------------------------------------- */

/** Prepares one drive for SYNC moves. Results: 0; 103; 35; 30000; the master library's result. */
ZEPHREL_API uint16_t ZEPHREL_CALL Zephrel_SYNCInitial(uint8_t board, uint8_t node);

/** Moves count axes (at most 127) so that they start at one SYNC message. With count 0 no list is
 * read, so any may be null, and nothing is sent (interpolated motion is still stopped): result 0.
 * Results: 0; 101; 108; 112; 114; 35; 125; 126 (count above 127, or a null list while count is
 * not 0); 30000; the master library's result. */
ZEPHREL_API uint16_t ZEPHREL_CALL Zephrel_SYNCMove(uint8_t board, uint8_t count,
                                                    const uint8_t *nodes, const int32_t *targets,
                                                    const uint32_t *accelerations,
                                                    const uint32_t *velocities,
                                                    const uint32_t *decelerations,
                                                    uint8_t absolute);

/** As Zephrel_SYNCMove with one profile, the velocity shared in proportion to the distances
 * (absolute: from the current positions). Results: those of Zephrel_SYNCMove (count 0: no list
 * is read, result 0); 0 at once when no axis has a distance to go; the position readout's
 * failure (35, 117, 124). */
ZEPHREL_API uint16_t ZEPHREL_CALL Zephrel_SYNCMove_Ex(uint8_t board, uint8_t count,
                                                       const uint8_t *nodes,
                                                       const int32_t *targets,
                                                       uint32_t acceleration, uint32_t velocity,
                                                       uint32_t deceleration, uint8_t absolute);

/** Stops a group started by Zephrel_SYNCMove with its last accelerations and decelerations, by
 * list position. Results: those of Zephrel_SYNCMove (count 0: nodes is not read, result 0). */
ZEPHREL_API uint16_t ZEPHREL_CALL Zephrel_SYNCStop(uint8_t board, uint8_t count,
                                                    const uint8_t *nodes);

/* ---- Interpolated motion ----------------------------------------------------------------- */

/** Prepares one drive for interpolated position mode (5 ms cycle).
 * Results: 0; 103; 35; 125; 30000; the master library's result. */
ZEPHREL_API uint16_t ZEPHREL_CALL Zephrel_IPInitial(uint8_t board, uint8_t node);

/** Queues a straight-line move of axis_count axes (1 to 32) on their nodes; each target is a
 * distance from the start (target mode 0) or an absolute position (any other mode); speed in
 * units per second, shared by distance, acceleration and deceleration times in ms. Starts the
 * interpolation worker unless it runs; the move ends when every axis is at its target.
 * Commands follow each other without a gap as long as they name the same board and nodes in the
 * same order: while commands are queued or the worker streams, one for another board or node
 * list is refused with 126 (Zephrel_IP_Stop ends the stream and discards what is queued).
 * On a board that is not initialised (before Zephrel_InitMaster, after Zephrel_ShutdownMaster)
 * nothing is queued and the result is the one the other calls get there.
 * Results: 0; 34 (queue full); 125 (a node number 0 or above 127: nothing is queued);
 * 126 (axis count 0 or above 32, a null list, another stream); 10000 (no master type); the
 * master library's answer for a board it has not initialised. */
ZEPHREL_API uint16_t ZEPHREL_CALL Zephrel_IP_LineMove(uint8_t board, uint8_t axis_count,
                                                       const uint8_t *nodes,
                                                       const int32_t *targets,
                                                       const uint8_t *target_modes,
                                                       uint32_t speed,
                                                       uint32_t acceleration_time,
                                                       uint32_t deceleration_time,
                                                       uint8_t reserved);

/** Queues a path of point_count points per axis, one per 5 ms cycle (axis by axis in points:
 * the point_count points of the first axis, then of the second, ...); point mode 1 takes the
 * points as positions, any other mode as changes of the set-point. Same streaming rules as
 * Zephrel_IP_LineMove, and the same refusal on a board that is not initialised. Results: 0;
 * 34; 125; 126 (as Zephrel_IP_LineMove, and points that cannot be held: axis_count *
 * point_count beyond 32 bits or beyond memory; points may be null only when point_count is 0);
 * 10000; the master library's answer for a board it has not initialised. */
ZEPHREL_API uint16_t ZEPHREL_CALL Zephrel_IP_PathMove(uint8_t board, uint8_t axis_count,
                                                       const uint8_t *nodes,
                                                       const uint8_t *point_modes,
                                                       uint32_t point_count,
                                                       const int32_t *points, uint8_t reserved);

/** Asks the interpolation worker to stop streaming (it sends nothing more, and a worker still
 * starting up starts no motion; stop_time is kept but does not shape the motion), discards and
 * frees the commands still queued, and clears the sync group 500 ms later. Result: 0. */
ZEPHREL_API uint16_t ZEPHREL_CALL Zephrel_IP_Stop(uint8_t board, int32_t stop_time);

#ifdef __cplusplus
}
#endif

#endif /* ZEPHREL_H */
