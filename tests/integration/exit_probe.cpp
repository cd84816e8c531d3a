// Leaves a process while the library works, the ways an application may: "stream" returns from
// main while an interpolated move streams, "unload" and "shutdown-unload" unload the library
// (after shutting its board down, for the second) while the master library stays loaded, then
// raise an emergency on the board. Prints the number of handlers the master library ran for it.
// "unload-in-handler" unloads the library while its boot-up handler initialises a drive that was
// switched off and on, then switches it off and on again; prints "unloaded" and that number.
#include <dlfcn.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>

namespace {

template <typename Function>
Function look_up(void* library, const char* name)
{
    return reinterpret_cast<Function>(dlsym(library, name));
}

using InitMaster = std::uint16_t (*)(std::uint8_t, std::uint8_t, std::uint32_t);
using ShutdownMaster = std::uint16_t (*)(std::uint8_t);
using AddMotor = std::uint16_t (*)(std::uint8_t, std::uint8_t, std::uint16_t, std::uint16_t,
                                   std::uint16_t);
using InitMotor = std::uint16_t (*)(std::uint8_t, std::uint8_t, std::uint16_t);
using ServoOnOff = std::uint16_t (*)(std::uint8_t, std::uint8_t, std::uint8_t);
using IPInitial = std::uint16_t (*)(std::uint8_t, std::uint8_t);
using LineMove = std::uint16_t (*)(std::uint8_t, std::uint8_t, const std::uint8_t*,
                                   const std::int32_t*, const std::uint8_t*, std::uint32_t,
                                   std::uint32_t, std::uint32_t, std::uint8_t);
using InjectEmergency = int (*)(std::uint8_t, std::uint8_t, const std::uint8_t*);
using PowerCycle = int (*)(std::uint8_t, std::uint8_t);
using RecordCalls = void (*)(std::uint32_t);
using CallCount = std::uint32_t (*)();
using CallText = std::uint32_t (*)(std::uint32_t, char*, std::uint32_t);

// Whether the master library recorded a call that begins with `operation` since recording began.
bool recorded(void* master, const std::string& operation)
{
    const auto count = look_up<CallCount>(master, "NimbrelSim_CallCount");
    const auto text = look_up<CallText>(master, "NimbrelSim_CallText");
    char line[256];
    for (std::uint32_t call = 0; call < count(); ++call) {
        text(call, line, sizeof line);
        if (std::string(line).rfind(operation, 0) == 0) {
            return true;
        }
    }
    return false;
}

int unload_in_handler(void* library, void* master)
{
    const std::uint8_t node = 1;
    if (look_up<InitMaster>(library, "Zephrel_InitMaster")(3, 0, 0) != 0 ||
        look_up<AddMotor>(library, "Zephrel_AddMotor")(0, node, 0, 0, 1) != 0 ||
        look_up<InitMotor>(library, "Zephrel_InitMotor")(0, node, 10) != 0) {
        std::fprintf(stderr, "set-up failed\n");
        return 2;
    }
    look_up<RecordCalls>(master, "NimbrelSim_RecordCalls")(100000);
    const auto power_cycle = look_up<PowerCycle>(master, "NimbrelSim_PowerCycle");
    power_cycle(0, node);
    // The handler re-adds the node first and then initialises it: unload while it does.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!recorded(master, "AddNode(0, 1,")) {
        if (std::chrono::steady_clock::now() > give_up) {
            std::fprintf(stderr, "no boot-up handler ran\n");
            return 2;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    dlclose(library);
    std::printf("unloaded\n");
    std::fflush(stdout);
    power_cycle(0, node);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const std::uint8_t data[8] = {0x10, 0x81};
    std::printf("%d\n", look_up<InjectEmergency>(master, "NimbrelSim_InjectEmergency")(0, 1, data));
    return 0;
}

int stream(void* library)
{
    const std::uint8_t node = 1;
    if (look_up<InitMaster>(library, "Zephrel_InitMaster")(3, 0, 0) != 0 ||
        look_up<AddMotor>(library, "Zephrel_AddMotor")(0, node, 0, 0, 1) != 0 ||
        look_up<InitMotor>(library, "Zephrel_InitMotor")(0, node, 10) != 0 ||
        look_up<ServoOnOff>(library, "Zephrel_Servo_ON_OFF")(0, node, 1) != 0 ||
        look_up<IPInitial>(library, "Zephrel_IPInitial")(0, node) != 0) {
        std::fprintf(stderr, "set-up failed\n");
        return 2;
    }
    const std::int32_t target = 100000000;
    const std::uint8_t mode = 0;
    if (look_up<LineMove>(library, "Zephrel_IP_LineMove")(0, 1, &node, &target, &mode, 100000, 50,
                                                          50, 0) != 0) {
        std::fprintf(stderr, "line move refused\n");
        return 2;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::printf("streaming\n");
    return 0;  // the library stays loaded: the process exit ends the stream
}

int unload(void* library, void* master, bool shut_down_first)
{
    if (look_up<InitMaster>(library, "Zephrel_InitMaster")(3, 0, 0) != 0) {
        std::fprintf(stderr, "no board\n");
        return 2;
    }
    if (shut_down_first) {
        look_up<ShutdownMaster>(library, "Zephrel_ShutdownMaster")(0);
    }
    dlclose(library);
    const std::uint8_t data[8] = {0x10, 0x81};
    std::printf("%d\n", look_up<InjectEmergency>(master, "NimbrelSim_InjectEmergency")(0, 1, data));
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr,
                     "usage: exit_probe FOLDER stream|unload|shutdown-unload|unload-in-handler\n");
        return 2;
    }
    const std::string folder = argv[1];
    const std::string mode = argv[2];
    // Held by the probe as by another user of the master library, so that it outlives the
    // library's unload.
    void* master = dlopen((folder + "/libNimbrelW.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    void* library = dlopen((folder + "/libzephrel.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (master == nullptr || library == nullptr) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 2;
    }
    if (mode == "stream") {
        return stream(library);
    }
    if (mode == "unload-in-handler") {
        return unload_in_handler(library, master);
    }
    return unload(library, master, mode == "shutdown-unload");
}
