// zephrel: commissioning and diagnosis of CiA 402 drives through the Zephrel library, on the
// simulated network by default, on a real CAN interface when the configuration names one.
#include "commands.h"
#include "console.h"
#include "printable_excerpt.h"
#include "masters/network_setting_rules.h"

#include <cctype>
#include <iostream>
#include <string>
#include <vector>

namespace {

using namespace zephrel::cli;

const char* const kToolUsage = R"(usage: zephrel [OPTIONS] COMMAND [ARGUMENTS]

Commissioning and diagnosis of CiA 402 drives on CANopen through libzephrel.so.
It runs on the simulated network (drives at nodes 1, 2 and 3) unless the CAN interface is
named with --interface or ZEPHREL_CAN_INTERFACE; there the commands that can set a motor going
(on, move, velocity, home and every sdo write) need --allow-motion, and the commands that send
a drive sequence need --type.

Options (before or after the command):
  --master 1|3          master library: 1 Tolvane, 3 NimbrelW (default 3)
  --board N             board number (default 0)
  --type 0..4           drive type of the node (default: the simulated drive's, else 1)
  --interface NAME      CAN interface: virtual or a SocketCAN interface such as can0, or
                        one per board: virtual,can0
  --sdo-timeout MS      how long the master waits for each SDO answer (1 to 60000)
  --trace FILE          write every CAN frame in the candump log format
  --sim-drives LIST     the simulated drives, NODE:TYPE,... (default 1:1,2:3,3:4; TYPE 0 to 4,
                        any or generic); every other node-ID stays silent
  --allow-motion        on a real interface: let the command set the motor going
  --help                this text, or a command's (zephrel COMMAND --help)
  --version             the tool's version

Commands:
)";

const char* const kToolEnd = R"(
Errors name the library's result code and its meaning. Exit status: 0 done, 1 the library or
a drive failed, 2 the command line (or ZEPHREL_CAN_INTERFACE) was wrong.
)";

const Command kCommands[] = {
    {"list", "[--nodes FIRST-LAST]", "list the nodes that answer on the board",
     "Adds each node of the range (default 1-127) and reads the device type and identity of\n"
     "those that answer. Each silent node costs one SDO time-out (100 ms unless set).\n",
     run_list},
    {"info", "NODE", "a node's device type, identity, mode and statusword decoded",
     "Reads 0x1000, 0x1018:01 to 04, 0x6061, 0x6041 and 0x6064 by SDO.\n", run_info},
    {"sdo read", "NODE INDEX[:SUB] [TYPE]", "read an object by SDO",
     "INDEX and SUB are hexadecimal, with or without 0x (6041 is 0x6041, 1018:4 is 0x1018:04).\n"
     "Shows the value as TYPE (u8 u16 u32 i8 i16 i32), else unsigned of the length read.\n"
     "Example: zephrel sdo read 3 6041\n",
     run_sdo_read},
    {"sdo write", "NODE INDEX[:SUB] TYPE VALUE", "write an object by SDO",
     "INDEX and SUB are hexadecimal, with or without 0x (6083 is 0x6083). TYPE is u8 u16 u32\n"
     "i8 i16 i32; VALUE decimal or 0x hexadecimal, within the type, '-' only for i8 i16 i32.\n"
     "On a real interface it needs --allow-motion: a switched-on drive starts at a write of\n"
     "its controlword, mode, target or of many another object.\n"
     "Example: zephrel sdo write 3 6083 u32 1000\n",
     run_sdo_write},
    {"on", "NODE", "switch the drive on and wait for Operation Enabled",
     "Initialises the drive (its PDOs), switches its power stage on and waits.\n", run_on},
    {"off", "NODE", "switch the drive's power stage off and wait for it",
     "Sends the drive type's switch-off sequence and waits until the drive is no longer\n"
     "enabled.\n",
     run_off},
    {"move",
     "NODE TARGET [--relative] [--velocity V] [--acceleration A] [--deceleration D] "
     "[--timeout S]",
     "move in profile position mode and wait for target reached",
     "Absolute unless --relative; defaults: velocity 10000, acceleration and deceleration\n"
     "40000 (increments, /s, /s^2). --timeout S (default 30) bounds the wait.\n",
     run_move},
    {"velocity", "NODE VELOCITY [--acceleration A] [--deceleration D] [--timeout S]",
     "run in profile velocity mode and wait for the velocity",
     "Defaults: acceleration and deceleration 20000. The drive runs on at the velocity after\n"
     "the tool has ended: stop it with zephrel stop. --timeout S (default 30).\n",
     run_velocity},
    {"home",
     "NODE [--method M] [--switch-speed V] [--zero-speed V] [--acceleration A] [--timeout S]",
     "home the drive and wait for homing attained",
     "Defaults: method 35 (the current position is home), switch speed 15000, zero speed\n"
     "3000, acceleration 60000. --timeout S (default 60).\n",
     run_home},
    {"stop", "NODE [--deceleration D] [--timeout S]", "stop the drive and wait for standstill",
     "Quick stop with the deceleration (default 40000); the drive type 4 sequence disables\n"
     "the voltage and enables the drive again. --timeout S (default 30).\n",
     run_stop},
    {"watch", "NODE... [--interval MS] [--count N]", "watch the status of nodes live",
     "A line per node, refreshed every MS milliseconds (default 500), N times or until\n"
     "interrupted (default): state, statusword, mode display, position and velocity.\n",
     run_watch},
    {"decode", "[FILE | - | ID#DATA]...", "name the CANopen meaning of each frame of a trace",
     "Reads candump log files (standard input when none or - is given) or frames given as\n"
     "ID#DATA. Exit status 1 when a line was no frame, 2 when a file could not be opened.\n",
     run_decode},
};

void print_tool_help(std::ostream& out)
{
    out << kToolUsage;
    for (const Command& command : kCommands) {
        std::string head = std::string("  ") + command.name;
        head.resize(14, ' ');
        out << head << command.summary << '\n';
    }
    out << kToolEnd;
}

void print_command_help(std::ostream& out, const Command& command)
{
    std::string summary = command.summary;
    summary[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(summary[0])));
    out << "usage: zephrel [OPTIONS] " << command.name << ' ' << command.usage << "\n\n"
        << summary << ".\n"
        << command.details;
}

// The command the words name ("sdo read" takes two), removed from them.
const Command* find_command(std::vector<std::string>& words)
{
    for (const Command& command : kCommands) {
        const std::string name = command.name;
        const std::size_t space = name.find(' ');
        if (space == std::string::npos) {
            if (!words.empty() && words[0] == name) {
                words.erase(words.begin());
                return &command;
            }
        } else if (words.size() >= 2 && words[0] == name.substr(0, space) &&
                   words[1] == name.substr(space + 1)) {
            words.erase(words.begin(), words.begin() + 2);
            return &command;
        }
    }
    return nullptr;
}

ToolOptions take_tool_options(Arguments& arguments)
{
    ToolOptions options;
    if (const auto value = arguments.take_value("master")) {
        options.master_type = static_cast<std::uint8_t>(parse_number(*value, "--master", 1, 3));
        if (options.master_type == 2) {
            throw UsageError("--master is 1 (Tolvane) or 3 (NimbrelW)");
        }
    }
    if (const auto value = arguments.take_value("board")) {
        options.board = parse_u8(*value, "--board");
    }
    if (const auto value = arguments.take_value("type")) {
        options.drive_type = static_cast<std::uint16_t>(parse_number(*value, "--type", 0, 4));
    }
    if (const auto value = arguments.take_value("sdo-timeout")) {
        options.sdo_timeout_ms = static_cast<std::uint32_t>(parse_number(
            *value, "--sdo-timeout", zephrel::masters::kSdoTimeoutMinMs,
            zephrel::masters::kSdoTimeoutMaxMs));
    }
    options.interface_name = arguments.take_value("interface");
    options.trace_path = arguments.take_value("trace");
    if (const auto value = arguments.take_value("sim-drives")) {
        options.simulated_drives = parse_simulated_drives(*value);
    }
    options.allow_motion = arguments.take_flag("allow-motion");
    return options;
}

int run(std::vector<std::string> words)
{
    for (const std::string& word : words) {
        if (word == "--version") {
            std::cout << "zephrel " ZEPHREL_PROJECT_VERSION "\n";
            return kExitDone;
        }
    }
    const bool help = [&] {
        for (auto word = words.begin(); word != words.end(); ++word) {
            if (*word == "--help" || *word == "-h") {
                words.erase(word);
                return true;
            }
        }
        return false;
    }();
    if (!words.empty() && words[0] == "help") {
        words.erase(words.begin());
        if (words.empty()) {
            print_tool_help(std::cout);
            return kExitDone;
        }
        const Command* command = find_command(words);
        if (command == nullptr) {
            std::cerr << "zephrel: no such command; zephrel --help lists them\n";
            return kExitUsage;
        }
        print_command_help(std::cout, *command);
        return kExitDone;
    }
    // Options may stand before the command and after it.
    Arguments arguments(words);
    const Command* command = nullptr;
    try {
        const ToolOptions options = take_tool_options(arguments);
        arguments.take_command([&](std::vector<std::string>& from_command) {
            command = find_command(from_command);
        });
        if (help) {
            if (command == nullptr) {
                print_tool_help(std::cout);
            } else {
                print_command_help(std::cout, *command);
            }
            return kExitDone;
        }
        if (command == nullptr) {
            if (!arguments.has_words()) {
                print_tool_help(std::cerr);
            } else {
                std::cerr << "zephrel: no such command '"
                          << zephrel::printable_excerpt(arguments.take_word("COMMAND"))
                          << "'; zephrel --help lists them\n";
            }
            return kExitUsage;
        }
        return command->run(options, arguments);
    } catch (const UsageError& error) {
        std::cerr << "zephrel: " << error.what() << '\n';
        if (command != nullptr) {
            std::cerr << "usage: zephrel [OPTIONS] " << command->name << ' ' << command->usage
                      << '\n';
        }
        return kExitUsage;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    use_plain_line_ends();
    try {
        return run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::exception& error) {
        std::cerr << "zephrel: " << error.what() << '\n';
        return kExitFailed;
    }
}
