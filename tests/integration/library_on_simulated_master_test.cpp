#include "sim_master_access.h"
#include "zephrel.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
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
    nimbrel.record();
    tolvane.record();

    std::uint16_t version = 0;
    EXPECT_EQ(Zephrel_DLLVersion(&version), ZEPHREL_VERSION);
    EXPECT_EQ(Zephrel_InitMaster(ZEPHREL_MASTER_NIMBRELW, 0, 0), ZEPHREL_OK);
    EXPECT_EQ(Zephrel_InitMaster(ZEPHREL_MASTER_TOLVANE, 1, 0), ZEPHREL_OK);
    EXPECT_EQ(Zephrel_ShutdownMaster(1), ZEPHREL_OK);

    EXPECT_EQ(nimbrel.calls(), (Calls{"InitMaster(0, 0, 0x0, 1) = 0", "InstallEMCYISR(0, handler) = 0"}));
    EXPECT_EQ(tolvane.calls(), (Calls{"InitMaster(1, 0, 0x0, 1) = 0", "InstallEMCYISR(1, handler) = 0",
                                      "ShutdownMaster(1) = 0"}));
}

// A folder of its own for copies of the built libraries, removed with it.
class ScratchFolder {
public:
    ScratchFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "zephrel-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) {
            path_ = pattern;
        }
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    void copy_in(const char* file_name) const
    {
        std::filesystem::copy_file(std::filesystem::path(ZEPHREL_LIBRARY_DIR) / file_name,
                                   path_ / file_name);
    }

private:
    std::filesystem::path path_;
};

// What the probe printed for `library_file` in `folder`, run with `working_directory` as its
// working directory.
std::string probe(const std::filesystem::path& folder, const std::string& working_directory,
                  const std::string& library_file = "libzephrel.so")
{
    const std::string command = "cd '" + working_directory +
                                "' && env -u LD_LIBRARY_PATH '" ZEPHREL_LOADER_PROBE "' '" +
                                folder.string() + "' '" + library_file + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return "no probe";
    }
    std::string printed;
    char line[128];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        printed += line;
    }
    const int status = pclose(pipe);
    return status == 0 ? printed : printed + "exit status " + std::to_string(status);
}

TEST(SharedLibrary, LoadsTheMasterLibrariesBesideItselfAndNotFromTheWorkingDirectory)
{
    // In this process the masters are loaded already, and the system's search would find them
    // by name; the probe runs in a fresh process that has loaded none.
    ScratchFolder alone;
    ASSERT_FALSE(alone.path().empty());
    alone.copy_in("libzephrel.so");
    EXPECT_EQ(probe(alone.path(), ZEPHREL_LIBRARY_DIR), "20000 20000 0 0\n")
        << "the working directory holds both masters";

    ScratchFolder with_masters;
    ASSERT_FALSE(with_masters.path().empty());
    for (const char* file_name : {"libzephrel.so", "libNimbrelW.so", "libTolvane.so"}) {
        with_masters.copy_in(file_name);
    }
    EXPECT_EQ(probe(with_masters.path(), alone.path().string()), "0 0 1 1\n");
}

TEST(SharedLibrary, LoadedByItsSonameFindsTheMasterLibrariesBesideIt)
{
    // An installed library as a program's loader reaches it: the file carries the full version,
    // the link named by the SONAME leads to it.
    ScratchFolder installed;
    ASSERT_FALSE(installed.path().empty());
    for (const char* file_name : {ZEPHREL_LIBRARY_FILE, "libNimbrelW.so", "libTolvane.so"}) {
        installed.copy_in(file_name);
    }
    std::filesystem::create_symlink(ZEPHREL_LIBRARY_FILE, installed.path() / ZEPHREL_LIBRARY_SONAME);
    EXPECT_EQ(probe(installed.path(), "/", ZEPHREL_LIBRARY_SONAME),
              "0 0 1 1\n");
}

}  // namespace
}  // namespace zephrel::testing
