#include "master_control.h"

#include "zephrel.h"

#include <dlfcn.h>

#include <string>

namespace zephrel::cli {
namespace {

// The master library that libzephrel.so has loaded: it looks in its own folder first, then
// through the system's search, and so does this.
void* loaded_master_library(std::uint8_t master_type)
{
    const char* file = master_type == ZEPHREL_MASTER_TOLVANE ? "libTolvane.so" : "libNimbrelW.so";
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

}  // namespace

void* master_control_address(std::uint8_t master_type, const char* name)
{
    void* library = loaded_master_library(master_type);
    if (library == nullptr) {
        return nullptr;
    }
    const std::string prefix = master_type == ZEPHREL_MASTER_TOLVANE ? "TolvaneSim_" : "NimbrelSim_";
    return dlsym(library, (prefix + name).c_str());
}

}  // namespace zephrel::cli
