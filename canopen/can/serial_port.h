// A serial port in raw mode, as a serial-line CAN adapter needs it: bytes in, bytes out, no
// line discipline. One interface, one source per platform: serial_port_posix.cpp (a tty such
// as /dev/ttyACM0 through termios) and serial_port_win32.cpp (a COM port through the Win32
// serial API).
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

namespace zephrel::canopen::can {

class SerialPort {
public:
    struct Transfer {
        enum class Status : unsigned char {
            Ok,       // `bytes` moved (at least one)
            TimedOut, // nothing within the wait: no byte came, or no room to write
            Stopped,  // interrupt() was called
            Gone,     // the port failed for good: the adapter was unplugged (EIO, hang-up,
                      // ERROR_ACCESS_DENIED, ...); `error` says what
        };
        Status status = Status::TimedOut;
        std::size_t bytes = 0;
        int error = 0;  // errno or GetLastError() of a Gone
    };

    virtual ~SerialPort() = default;

    // Reads what arrived, waiting up to `wait` for the first byte.
    virtual Transfer read(char* buffer, std::size_t size, std::chrono::milliseconds wait) = 0;
    // Writes what the port takes at once, waiting up to `wait` for room.
    virtual Transfer write(const char* bytes, std::size_t size, std::chrono::milliseconds wait) = 0;
    // Makes a read or write under way, and every later one, return Stopped. From any thread.
    virtual void interrupt() = 0;
};

struct SerialPortOpened {
    std::unique_ptr<SerialPort> port;  // null when the port cannot be opened
    int error = 0;
    std::string reason;  // why not, in a few words: "no such serial port", ...
};

// Opens the port (a device path on POSIX; COM5 or \\.\COM12 on Windows) in raw mode, 8 data
// bits, no parity, one stop bit, no flow control, at `baud` where the port has a baud rate
// (a USB adapter's virtual serial port ignores it).
SerialPortOpened open_serial_port(const std::string& name, unsigned baud);

// The name's error text from the platform.
std::string serial_error_text(int error);

}  // namespace zephrel::canopen::can
