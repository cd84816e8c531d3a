// The PCAN-Basic library, loaded at run time by name through the platform's loader, with the
// functions the transport calls. One load per open channel: the loader counts them, and the
// library stays in memory while any channel of the process uses it.
#pragma once

#include "canopen/can/pcan_basic_api.h"

#include <memory>
#include <string>

namespace zephrel::canopen::can {

class PcanBasicLibrary {
public:
    struct Loaded {
        std::unique_ptr<PcanBasicLibrary> library;  // null when it could not be loaded
        std::string reason;  // "PCANBasic.dll not found (...)", "... has no CAN_Read", ...
    };

    // Loads the library at `path`, or by its standard name (pcan::kLibraryName) through the
    // system's search when the path is empty. Never throws.
    static Loaded load(const std::string& path = "");

    ~PcanBasicLibrary();
    PcanBasicLibrary(const PcanBasicLibrary&) = delete;
    PcanBasicLibrary& operator=(const PcanBasicLibrary&) = delete;

    pcan::InitializeFn initialize = nullptr;
    pcan::UninitializeFn uninitialize = nullptr;
    pcan::ReadFn read = nullptr;
    pcan::WriteFn write = nullptr;
    pcan::GetStatusFn get_status = nullptr;
    pcan::GetErrorTextFn get_error_text = nullptr;
    pcan::ValueFn set_value = nullptr;
    pcan::ValueFn get_value = nullptr;

    // "bus-off (0x10)": the library's own text for a status, with its code.
    std::string describe(pcan::Status status) const;

private:
    PcanBasicLibrary() = default;
    void* handle_ = nullptr;
};

}  // namespace zephrel::canopen::can
