#include "canopen/can/frame_trace.h"

#include "canopen/can/candump_format.h"

#include <algorithm>
#include <cerrno>

namespace zephrel::canopen::can {

FrameTrace::FrameTrace(const std::string& path)
{
    file_ = std::fopen(path.c_str(), "w");
    if (file_ == nullptr) {
        error_ = errno;
    }
}

FrameTrace::~FrameTrace()
{
    if (file_ != nullptr) {
        std::fclose(file_);
    }
}

bool FrameTrace::is_open() const
{
    return file_ != nullptr;
}

int FrameTrace::error() const
{
    return error_;
}

void FrameTrace::write(const CanFrame& frame, std::string_view interface_name)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    if (file_ == nullptr) {
        return;
    }
    CanFrame stamped = frame;
    stamped.time_us = std::max(frame.time_us, last_time_us_);
    last_time_us_ = stamped.time_us;
    std::string line = format_candump_line(stamped, interface_name);
    line += '\n';
    if (std::fwrite(line.data(), 1, line.size(), file_) != line.size() || std::fflush(file_) != 0) {
        write_failed_ = true;
        return;
    }
    ++lines_;
}

std::uint64_t FrameTrace::lines() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
}

bool FrameTrace::write_failed() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return write_failed_;
}

}  // namespace zephrel::canopen::can
