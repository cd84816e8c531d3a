// The settings file beside the master library, zephrel.ini, for applications that set no
// environment variables (as on Windows they rarely do). Both master libraries read the same
// file and the same keys as the environment's (ZEPHREL_CAN_INTERFACE=pcan:PCAN_USBBUS1); a
// variable that is set wins over the file. Lines hold KEY=VALUE with blanks allowed around
// either; empty lines, lines starting with # or ; and [section] lines are skipped; CR-LF line
// ends are taken.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace zephrel::masters {

constexpr const char* kSettingsFileName = "zephrel.ini";

struct SettingsFile {
    struct Entry {
        std::string value;
        unsigned line = 0;
    };

    std::string path;
    std::map<std::string, Entry, std::less<>> entries;
    // The first line that cannot be used, as "PATH line 3: ...", naming the key; empty when
    // every line can. A missing file is no problem: it holds nothing.
    std::string problem;

    // "PATH line 3: " for an entry, so that a value's problem names where it was written.
    std::string where(const Entry& entry) const;

    // Reads the file; a line whose key is not one of `keys` is a problem.
    static SettingsFile read(const std::string& path, const std::vector<std::string_view>& keys);
};

// ZEPHREL_SETTINGS_FILE when set, else kSettingsFileName in the folder of the master library
// that runs this code.
std::string settings_file_path();

}  // namespace zephrel::masters
