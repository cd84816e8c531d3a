"""The C signatures of the library's exported functions, as include/zephrel.h declares them.

Every function returns a 16-bit result code. Arguments are listed in order; a pointer to a
value the function writes is a POINTER of its type.
"""
from ctypes import POINTER, c_int16, c_int32, c_uint8, c_uint16, c_uint32

u8, u16, u32, i16, i32 = c_uint8, c_uint16, c_uint32, c_int16, c_int32
u8_p, u16_p, u32_p, i32_p = POINTER(c_uint8), POINTER(c_uint16), POINTER(c_uint32), POINTER(c_int32)

RESULT_TYPE = c_uint16

# name: argument types
EXPORTS = {
    "Zephrel_DLLVersion": (u16_p,),
    "Zephrel_InitMaster": (u8, u8, u32),
    "Zephrel_ShutdownMaster": (u8,),
    "Zephrel_AddMotor": (u8, u8, u16, u16, u16),
    "Zephrel_CloseMotor": (u8, u8),
    "Zephrel_InitMotor": (u8, u8, u16),
    "Zephrel_Servo_ON_OFF": (u8, u8, u8),
    "Zephrel_IsServoON": (u8, u8, u8_p),
    "Zephrel_MotorStatus": (u8, u8, u8_p, u8_p, u8_p, u8_p, u8_p, u16_p),
    "Zephrel_ServoDOStatus": (u8, u8, u32_p),
    "Zephrel_GetServoAlarm": (u8, u8, u32_p),
    "Zephrel_PP_CurrentPosition": (u8, u8, i32_p),
    "Zephrel_PV_CurrentVelocity": (u8, u8, i32_p),
    "Zephrel_PT_CurrentTorque": (u8, u8, u32_p),
    "Zephrel_TorqueLimit": (u8, u8, u16),
    "Zephrel_ClearPulse": (u8, u8, i32),
    "Zephrel_SetKeypad": (u8, u8, u8, u8, u8, u32),
    "Zephrel_GetKeypad": (u8, u8, u8, u8, u8_p, u32_p),
    "Zephrel_SDOReadData": (u8, u8, u16, u8, u32_p, u8_p),
    "Zephrel_SDOWriteData": (u8, u8, u16, u8, u8, u8_p),
    "Zephrel_Servo_Reset": (u8, u8, u8),
    "Zephrel_ResetAlarm": (u8, u8),
    "Zephrel_PP_MotionMove": (u8, u8, u8, u8, i32, u32, u32, u32),
    "Zephrel_PP_JOGMove": (u8, u8, i32, u32, u32, u32),
    "Zephrel_PP_SetVelocity": (u8, u8, u32, u32, u32),
    "Zephrel_PV_MotionMove": (u8, u8, u32, i32, u32),
    "Zephrel_PV_JOGMove": (u8, u8, u32, i32, u32),
    "Zephrel_PT_MotionMove": (u8, u8, u32, i16),
    "Zephrel_HM_HomeMove": (u8, u8, u8, u32, u32, u32),
    "Zephrel_MotionStop": (u8, u8, u32),
    "Zephrel_SYNCInitial": (u8, u8),
    "Zephrel_SYNCMove": (u8, u8, u8_p, i32_p, u32_p, u32_p, u32_p, u8),
    "Zephrel_SYNCMove_Ex": (u8, u8, u8_p, i32_p, u32, u32, u32, u8),
    "Zephrel_SYNCStop": (u8, u8, u8_p),
    "Zephrel_IPInitial": (u8, u8),
    "Zephrel_IP_LineMove": (u8, u8, u8_p, i32_p, u8_p, u32, u32, u32, u8),
    "Zephrel_IP_PathMove": (u8, u8, u8_p, u8_p, u32, i32_p, u8),
    "Zephrel_IP_Stop": (u8, i32),
}
