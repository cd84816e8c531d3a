#include "masters/settings_file.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace zephrel::masters {

namespace {

std::string_view trimmed(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// The folder of the shared object that holds this function, with its separator; empty when
// the platform does not tell.
std::string library_folder()
{
#if defined(_WIN32)
    HMODULE module = nullptr;
    if (!::GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                  GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                              reinterpret_cast<LPCSTR>(&library_folder), &module)) {
        return "";
    }
    char path[MAX_PATH + 1] = {};
    const DWORD length = ::GetModuleFileNameA(module, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        return "";
    }
    const std::string file(path, length);
    const std::size_t separator = file.find_last_of("\\/");
#else
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&library_folder), &info) == 0 ||
        info.dli_fname == nullptr) {
        return "";
    }
    const std::string file = info.dli_fname;
    const std::size_t separator = file.rfind('/');
#endif
    return separator == std::string::npos ? "" : file.substr(0, separator + 1);
}

}  // namespace

std::string SettingsFile::where(const Entry& entry) const
{
    return path + " line " + std::to_string(entry.line) + ": ";
}

SettingsFile SettingsFile::read(const std::string& path, const std::vector<std::string_view>& keys)
{
    SettingsFile file;
    file.path = path;
    std::ifstream in(path, std::ios::binary);
    std::string text;
    for (unsigned number = 1; in && std::getline(in, text); ++number) {
        const std::string_view line = trimmed(text);
        if (line.empty() || line.front() == '#' || line.front() == ';' ||
            (line.front() == '[' && line.back() == ']')) {
            continue;
        }
        const std::string at = path + " line " + std::to_string(number) + ": ";
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            file.problem = at + "not KEY=VALUE";
            return file;
        }
        const std::string_view key = trimmed(line.substr(0, equals));
        if (std::find(keys.begin(), keys.end(), key) == keys.end()) {
            file.problem = at + "unknown key " + std::string(key.substr(0, 64));
            return file;
        }
        if (file.entries.find(key) != file.entries.end()) {
            file.problem = at + std::string(key) + " is set twice";
            return file;
        }
        file.entries[std::string(key)] =
            Entry{std::string(trimmed(line.substr(equals + 1))), number};
    }
    return file;
}

std::string settings_file_path()
{
    const char* given = std::getenv("ZEPHREL_SETTINGS_FILE");
    if (given != nullptr && *given != '\0') {
        return given;
    }
    return library_folder() + kSettingsFileName;
}

}  // namespace zephrel::masters
