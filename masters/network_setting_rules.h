// The rules of the master libraries' settings that the zephrel tool applies as well, so that
// both read a setting the same way and the tool knows before InitMaster what the master will
// do: the CAN interface setting (ZEPHREL_CAN_INTERFACE, the tool's --interface) and the range
// of the SDO time-out. Standard C++ only, in this header: the tool includes it without linking
// any master code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zephrel::masters {

// The names that put a board on the in-process virtual bus with simulated nodes: "sim", and
// "virtual" as it has always been called.
constexpr const char* kVirtualInterface = "virtual";
constexpr const char* kSimInterface = "sim";
// The simulated network reached through the simulated serial-line adapter on a pseudo-terminal,
// so that everything above the transport runs over a real serial byte stream.
constexpr const char* kSimOverSlcanInterface = "slcan:sim";

// Whether the board's interface is the simulated network, whichever way it is reached.
inline bool is_simulated_interface(std::string_view name)
{
    return name == kVirtualInterface || name == kSimInterface || name == kSimOverSlcanInterface;
}

// Longer than any name a transport opens (SocketCAN's are at most 15 bytes), so that a name the
// master repeats in its messages is never of any length.
constexpr std::size_t kInterfaceNameMaxLength = 64;

// The SDO time-out, in milliseconds: a node that does not answer within a minute is gone.
constexpr std::uint32_t kSdoTimeoutMinMs = 1;
constexpr std::uint32_t kSdoTimeoutMaxMs = 60000;

namespace interface_setting_detail {

constexpr bool blank(char c)
{
    return c == ' ' || c == '\t';
}

// The entries of a list, each without the blanks around its comma; `visit(entry, number)`.
template <typename Visit>
void for_each_entry(std::string_view setting, Visit visit)
{
    std::size_t start = 0;
    for (std::size_t number = 0;; ++number) {
        const std::size_t comma = setting.find(',', start);
        std::string_view entry = setting.substr(start, comma == std::string_view::npos
                                                           ? std::string_view::npos
                                                           : comma - start);
        while (!entry.empty() && blank(entry.front())) {
            entry.remove_prefix(1);
        }
        while (!entry.empty() && blank(entry.back())) {
            entry.remove_suffix(1);
        }
        if (!visit(entry, number) || comma == std::string_view::npos) {
            return;
        }
        start = comma + 1;
    }
}

}  // namespace interface_setting_detail

// Why the interface setting cannot be used, or empty when it can. The setting is one interface
// name for every board, or a list of names in board order separated by commas, with blanks
// allowed around each comma ("virtual, can0"). Each name is 1 to kInterfaceNameMaxLength
// printable ASCII characters without blanks; the setting neither starts nor ends with a blank.
// The reason does not repeat the setting, whose text may be anything.
inline std::string interface_setting_problem(std::string_view setting)
{
    using interface_setting_detail::blank;
    if (setting.empty()) {
        return "no interface named: give sim, a CAN interface such as can0, or an adapter such "
               "as slcan:/dev/ttyACM0";
    }
    if (blank(setting.front()) || blank(setting.back())) {
        return "the interface name starts or ends with a blank";
    }
    const bool list = setting.find(',') != std::string_view::npos;
    std::string problem;
    interface_setting_detail::for_each_entry(setting, [&](std::string_view name,
                                                          std::size_t number) {
        const std::string which =
            list ? "entry " + std::to_string(number + 1) + " of the list" : "the interface name";
        if (name.empty()) {
            problem = which + " is empty";
        } else if (name.size() > kInterfaceNameMaxLength) {
            problem = which + " is longer than " + std::to_string(kInterfaceNameMaxLength) +
                      " characters";
        } else {
            for (const char c : name) {
                if (c <= ' ' || c > '~') {
                    problem = which + " holds a blank, a control character or one that is not "
                                      "printable ASCII";
                    break;
                }
            }
        }
        return problem.empty();
    });
    return problem;
}

// The board's interface under a setting that can be used: kVirtualInterface, the name of a CAN
// interface, or empty when a list has no entry for the board.
inline std::string board_interface(std::string_view setting, std::uint8_t board)
{
    const bool one_for_all = setting.find(',') == std::string_view::npos;
    std::string found;
    interface_setting_detail::for_each_entry(setting, [&](std::string_view name,
                                                          std::size_t number) {
        if (one_for_all || number == board) {
            found = std::string(name);
            return false;
        }
        return true;
    });
    return found;
}

}  // namespace zephrel::masters
