// A file of frames in the candump log format, written line by line as frames pass, so that the
// trace is complete up to the last frame even when the process ends abruptly. Any number of
// threads may write to one trace; each line is written whole.
#pragma once

#include "canopen/can/can_frame.h"

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>

namespace zephrel::canopen::can {

class FrameTrace {
public:
    // Creates the file at `path`, or empties it if it exists.
    explicit FrameTrace(const std::string& path);
    ~FrameTrace();
    FrameTrace(const FrameTrace&) = delete;
    FrameTrace& operator=(const FrameTrace&) = delete;

    // False when the file could not be created; error() then holds the errno and every
    // write is dropped.
    bool is_open() const;
    int error() const;

    // Appends the frame's line, stamped with its time_us. The stamps of a trace never step
    // back: a frame whose stamp is earlier than the line before it (traced later than a frame
    // another thread stamped after it) takes that line's stamp.
    void write(const CanFrame& frame, std::string_view interface_name);

    // Lines written so far, and whether a write has failed (e.g. a full disk).
    std::uint64_t lines() const;
    bool write_failed() const;

private:
    mutable std::mutex mutex_;
    std::FILE* file_ = nullptr;
    int error_ = 0;
    std::uint64_t lines_ = 0;
    std::uint64_t last_time_us_ = 0;
    bool write_failed_ = false;
};

}  // namespace zephrel::canopen::can
