// Loading a shared library by path and reading what it exports, on POSIX (dlopen) and on
// Windows (LoadLibrary), for the tests and their helper programs.
#pragma once

#include <set>
#include <string>

namespace zephrel::testing {

// The file names of the libraries as this platform's build names them.
#if defined(_WIN32)
#define ZEPHREL_ZEPHREL_FILE "Zephrel.dll"
#define ZEPHREL_TOLVANE_FILE "Tolvane.DLL"
#define ZEPHREL_NIMBREL_FILE "NimbrelW.DLL"
#else
#define ZEPHREL_ZEPHREL_FILE "libzephrel.so"
#define ZEPHREL_TOLVANE_FILE "libTolvane.so"
#define ZEPHREL_NIMBREL_FILE "libNimbrelW.so"
#endif
inline constexpr const char* kZephrelFile = ZEPHREL_ZEPHREL_FILE;
inline constexpr const char* kTolvaneFile = ZEPHREL_TOLVANE_FILE;
inline constexpr const char* kNimbrelFile = ZEPHREL_NIMBREL_FILE;
// As the library names them to the platform's loader.
inline constexpr const wchar_t* kTolvaneWideFile = L"" ZEPHREL_TOLVANE_FILE;
inline constexpr const wchar_t* kNimbrelWideFile = L"" ZEPHREL_NIMBREL_FILE;

// Null when the library cannot be loaded.
void* open_library(const std::string& path);
void* library_symbol(void* library, const char* name);
void close_library(void* library);
// Whether the library at this path is loaded in this process, without loading it.
bool library_loaded(const std::string& path);
// The names of the functions that the library at this path exports.
std::set<std::string> exported_names(const std::string& path);

}  // namespace zephrel::testing
