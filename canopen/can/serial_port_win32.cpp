#include "canopen/can/serial_port.h"

#include <windows.h>

#include <atomic>

namespace zephrel::canopen::can {

namespace {

// Errors after which the handle is of no more use: the adapter was unplugged. (An aborted
// call is not one of them: Wine aborts a wait for a byte when the port is written meanwhile.)
bool is_gone(DWORD error)
{
    return error == ERROR_ACCESS_DENIED || error == ERROR_BAD_COMMAND ||
           error == ERROR_DEVICE_NOT_CONNECTED || error == ERROR_GEN_FAILURE ||
           error == ERROR_INVALID_HANDLE || error == ERROR_FILE_NOT_FOUND;
}

// "COM5" and "\\.\COM12" both name the device \\.\COMn, the only form that reaches COM10 and
// above.
std::wstring device_path(const std::string& name)
{
    std::wstring path;
    if (name.rfind("\\\\.\\", 0) != 0) {
        path = L"\\\\.\\";
    }
    for (const char c : name) {
        path += static_cast<wchar_t>(static_cast<unsigned char>(c));
    }
    return path;
}

class Win32SerialPort final : public SerialPort {
public:
    Win32SerialPort(HANDLE port, HANDLE stop) : port_(port), stop_(stop) {}

    ~Win32SerialPort() override
    {
        CloseHandle(port_);
        CloseHandle(stop_);
    }

    // What has arrived, at once; else waits for the port's "a byte came" event and reads
    // again. (A read that itself waits for its first byte is completed only at its time-out by
    // some serial drivers, Wine's among them.)
    Transfer read(char* buffer, std::size_t size, std::chrono::milliseconds wait) override
    {
        Transfer result = transfer(false, buffer, size, std::chrono::milliseconds(0));
        if (result.status != Transfer::Status::TimedOut) {
            return result;
        }
        const Transfer event = wait_for_byte(wait);
        if (event.status != Transfer::Status::Ok) {
            return event;
        }
        return transfer(false, buffer, size, std::chrono::milliseconds(0));
    }

    Transfer write(const char* bytes, std::size_t size, std::chrono::milliseconds wait) override
    {
        return transfer(true, const_cast<char*>(bytes), size, wait);
    }

    void interrupt() override
    {
        stopped_.store(true);
        SetEvent(stop_);
    }

private:
    Transfer wait_for_byte(std::chrono::milliseconds wait)
    {
        Transfer result;
        OVERLAPPED overlapped{};
        overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        if (overlapped.hEvent == nullptr) {
            result.status = Transfer::Status::Gone;
            result.error = static_cast<int>(GetLastError());
            return result;
        }
        DWORD events = 0;
        DWORD error = ERROR_SUCCESS;
        bool came = false;
        if (WaitCommEvent(port_, &events, &overlapped)) {
            came = true;
        } else if ((error = GetLastError()) == ERROR_IO_PENDING) {
            HANDLE handles[2] = {overlapped.hEvent, stop_};
            const DWORD woke = WaitForMultipleObjects(2, handles, FALSE,
                                                      static_cast<DWORD>(wait.count()));
            if (woke != WAIT_OBJECT_0) {
                CancelIo(port_);
            }
            DWORD unused = 0;
            error = GetOverlappedResult(port_, &overlapped, &unused, TRUE) ? ERROR_SUCCESS
                                                                           : GetLastError();
            came = woke == WAIT_OBJECT_0 && error == ERROR_SUCCESS;
            if (woke == WAIT_OBJECT_0 + 1) {
                CloseHandle(overlapped.hEvent);
                result.status = Transfer::Status::Stopped;
                return result;
            }
            if (woke != WAIT_OBJECT_0 && error == ERROR_OPERATION_ABORTED) {
                error = ERROR_SUCCESS;  // our own cancel: a time-out
            }
        }
        CloseHandle(overlapped.hEvent);
        if (error != ERROR_SUCCESS && is_gone(error)) {
            result.status = Transfer::Status::Gone;
            result.error = static_cast<int>(error);
        } else if (came) {
            result.status = Transfer::Status::Ok;
        }
        return result;
    }

    // Overlapped, so that a read waiting on one thread does not hold up a write on another
    // (synchronous I/O on one handle runs one call at a time).
    Transfer transfer(bool writing, char* bytes, std::size_t size, std::chrono::milliseconds wait)
    {
        Transfer result;
        if (stopped_.load()) {
            result.status = Transfer::Status::Stopped;
            return result;
        }
        OVERLAPPED overlapped{};
        overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        if (overlapped.hEvent == nullptr) {
            result.status = Transfer::Status::Gone;
            result.error = static_cast<int>(GetLastError());
            return result;
        }
        const DWORD count = static_cast<DWORD>(size);
        DWORD moved = 0;
        const BOOL done = writing ? WriteFile(port_, bytes, count, &moved, &overlapped)
                                  : ReadFile(port_, bytes, count, &moved, &overlapped);
        DWORD error = done ? ERROR_SUCCESS : GetLastError();
        if (!done && error == ERROR_IO_PENDING) {
            HANDLE handles[2] = {overlapped.hEvent, stop_};
            const DWORD woke = WaitForMultipleObjects(2, handles, FALSE,
                                                      static_cast<DWORD>(wait.count()));
            if (woke != WAIT_OBJECT_0) {
                CancelIo(port_);
            }
            // Waits for the call to end, cancelled or not: the buffer is in use until then.
            error = GetOverlappedResult(port_, &overlapped, &moved, TRUE) ? ERROR_SUCCESS
                                                                          : GetLastError();
            if (woke == WAIT_OBJECT_0 + 1) {
                CloseHandle(overlapped.hEvent);
                result.status = Transfer::Status::Stopped;
                return result;
            }
            if (woke != WAIT_OBJECT_0 && error == ERROR_OPERATION_ABORTED) {
                error = ERROR_SUCCESS;  // our own cancel: a time-out
            }
        }
        CloseHandle(overlapped.hEvent);
        if (error != ERROR_SUCCESS && is_gone(error)) {
            result.status = Transfer::Status::Gone;
            result.error = static_cast<int>(error);
        } else if (moved > 0) {
            result.status = Transfer::Status::Ok;
            result.bytes = moved;
        }
        return result;
    }

    HANDLE port_;
    HANDLE stop_;
    std::atomic<bool> stopped_{false};
};

}  // namespace

SerialPortOpened open_serial_port(const std::string& name, unsigned baud)
{
    SerialPortOpened opened;
    const HANDLE port = CreateFileW(device_path(name).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (port == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        opened.error = static_cast<int>(error);
        opened.reason = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
                            ? "no such serial port"
                        : error == ERROR_ACCESS_DENIED
                            ? "the serial port is in use by another program"
                            : "cannot open the serial port: " + serial_error_text(opened.error);
        return opened;
    }
    DCB mode{};
    mode.DCBlength = sizeof mode;
    // Raw bytes: 8N1, no flow control of either kind, nothing replaced or dropped.
    bool set = GetCommState(port, &mode) != 0;
    if (set) {
        mode.BaudRate = baud;
        mode.ByteSize = 8;
        mode.Parity = NOPARITY;
        mode.StopBits = ONESTOPBIT;
        mode.fBinary = TRUE;
        mode.fParity = FALSE;
        mode.fOutxCtsFlow = FALSE;
        mode.fOutxDsrFlow = FALSE;
        mode.fDtrControl = DTR_CONTROL_ENABLE;
        mode.fRtsControl = RTS_CONTROL_ENABLE;
        mode.fDsrSensitivity = FALSE;
        mode.fOutX = FALSE;
        mode.fInX = FALSE;
        mode.fErrorChar = FALSE;
        mode.fNull = FALSE;
        mode.fAbortOnError = FALSE;
        set = SetCommState(port, &mode) != 0;
    }
    // A read returns at once with what has arrived; the waits are the caller's, for the
    // port's event of a byte received.
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = MAXDWORD;
    if (!set || !SetCommTimeouts(port, &timeouts) || !SetCommMask(port, EV_RXCHAR)) {
        opened.error = static_cast<int>(GetLastError());
        opened.reason = "not a serial port: " + serial_error_text(opened.error);
        CloseHandle(port);
        return opened;
    }
    PurgeComm(port, PURGE_RXCLEAR | PURGE_TXCLEAR);
    const HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (stop == nullptr) {
        opened.error = static_cast<int>(GetLastError());
        opened.reason = "no event: " + serial_error_text(opened.error);
        CloseHandle(port);
        return opened;
    }
    opened.port = std::make_unique<Win32SerialPort>(port, stop);
    return opened;
}

std::string serial_error_text(int error)
{
    char text[256] = {};
    const DWORD length =
        FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                       static_cast<DWORD>(error), 0, text, sizeof text, nullptr);
    std::string message(text, length);
    while (!message.empty() && (message.back() == '\r' || message.back() == '\n' ||
                                message.back() == '.' || message.back() == ' ')) {
        message.pop_back();
    }
    return message.empty() ? "error " + std::to_string(error) : message;
}

}  // namespace zephrel::canopen::can
