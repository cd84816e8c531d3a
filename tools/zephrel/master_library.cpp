#include "master_library.h"

#include "zephrel.h"

#include <dlfcn.h>

#include <string>

namespace zephrel::cli {
namespace {

void* symbol(std::uint8_t master_type, const std::string& name)
{
    void* library = loaded_master_library(master_type);
    return library != nullptr ? dlsym(library, name.c_str()) : nullptr;
}

bool is_tolvane(std::uint8_t master_type)
{
    return master_type == ZEPHREL_MASTER_TOLVANE;
}

}  // namespace

// libzephrel.so looks in its own folder first, then through the system's search, and so does
// this.
void* loaded_master_library(std::uint8_t master_type)
{
    const char* file = is_tolvane(master_type) ? "libTolvane.so" : "libNimbrelW.so";
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&Zephrel_DLLVersion), &info) != 0 &&
        info.dli_fname != nullptr) {
        std::string folder = info.dli_fname;
        const std::size_t slash = folder.rfind('/');
        folder = slash == std::string::npos ? "." : folder.substr(0, slash);
        if (void* handle = dlopen((folder + "/" + file).c_str(), RTLD_NOW | RTLD_NOLOAD)) {
            return handle;
        }
    }
    return dlopen(file, RTLD_NOW | RTLD_NOLOAD);
}

void* master_operation(std::uint8_t master_type, const char* name)
{
    return symbol(master_type, (is_tolvane(master_type) ? "Tolvane_" : "Nimbrel_") + std::string(name));
}

void* master_control(std::uint8_t master_type, const char* name)
{
    return symbol(master_type,
                  (is_tolvane(master_type) ? "TolvaneSim_" : "NimbrelSim_") + std::string(name));
}

}  // namespace zephrel::cli
