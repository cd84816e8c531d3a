#include "sim_master_access.h"
#include "zephrel.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <set>
#include <string>

namespace zephrel::testing {
namespace {

using Calls = std::vector<std::string>;

// The functions the shared library offers so far; each one added to the library joins the list.
const std::set<std::string> kExportedFunctions = {
    "Zephrel_DLLVersion",
    "Zephrel_InitMaster",
    "Zephrel_ShutdownMaster",
    "Zephrel_AddMotor",
    "Zephrel_CloseMotor",
    "Zephrel_InitMotor",
    "Zephrel_Servo_ON_OFF",
    "Zephrel_IsServoON",
    "Zephrel_MotorStatus",
    "Zephrel_ServoDOStatus",
    "Zephrel_GetServoAlarm",
    "Zephrel_PP_CurrentPosition",
    "Zephrel_PV_CurrentVelocity",
    "Zephrel_PT_CurrentTorque",
    "Zephrel_TorqueLimit",
    "Zephrel_ClearPulse",
    "Zephrel_SetKeypad",
    "Zephrel_GetKeypad",
    "Zephrel_SDOReadData",
    "Zephrel_SDOWriteData",
    "Zephrel_Servo_Reset",
    "Zephrel_ResetAlarm",
    "Zephrel_PP_MotionMove",
    "Zephrel_PP_JOGMove",
    "Zephrel_PP_SetVelocity",
    "Zephrel_PV_MotionMove",
    "Zephrel_PV_JOGMove",
    "Zephrel_PT_MotionMove",
    "Zephrel_HM_HomeMove",
    "Zephrel_MotionStop",
    "Zephrel_SYNCInitial",
    "Zephrel_SYNCMove",
    "Zephrel_SYNCMove_Ex",
    "Zephrel_SYNCStop",
    "Zephrel_IPInitial",
    "Zephrel_IP_LineMove",
    "Zephrel_IP_PathMove",
    "Zephrel_IP_Stop",
};

TEST(SharedLibrary, ExportsOnlyItsZephrelFunctions)
{
    const std::string command =
        "nm -D --defined-only " + std::string(ZEPHREL_LIBRARY_DIR) + "/libzephrel.so";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    ASSERT_TRUE(pipe);
    std::set<std::string> exported;
    char line[512];
    while (std::fgets(line, sizeof line, pipe.get()) != nullptr) {
        char name[400] = {};
        if (std::sscanf(line, "%*s %*c %399s", name) == 1) {
            exported.insert(name);
        }
    }
    EXPECT_EQ(exported, kExportedFunctions);
}

TEST(SharedLibrary, DrivesBothSimulatedMastersThroughTheSystemLoader)
{
    SimMasterAccess& nimbrel = SimMasterAccess::nimbrel();
    SimMasterAccess& tolvane = SimMasterAccess::tolvane();
    nimbrel.reset();
    tolvane.reset();

    std::uint16_t version = 0;
    EXPECT_EQ(Zephrel_DLLVersion(&version), ZEPHREL_VERSION);
    EXPECT_EQ(Zephrel_InitMaster(ZEPHREL_MASTER_NIMBRELW, 0, 0), ZEPHREL_OK);
    EXPECT_EQ(Zephrel_InitMaster(ZEPHREL_MASTER_TOLVANE, 1, 0), ZEPHREL_OK);
    EXPECT_EQ(Zephrel_ShutdownMaster(1), ZEPHREL_OK);

    EXPECT_EQ(nimbrel.calls(), (Calls{"InitMaster(0, 0, 0x0, 1) = 0", "InstallEMCYISR(0, handler) = 0"}));
    EXPECT_EQ(tolvane.calls(), (Calls{"InitMaster(1, 0, 0x0, 1) = 0", "InstallEMCYISR(1, handler) = 0",
                                      "ShutdownMaster(1) = 0"}));
}

}  // namespace
}  // namespace zephrel::testing
