// The library's only door to the operating system. Two hosts implement it (posix/, win32/);
// the unit tests link a third one with a virtual clock. Texts and file names are wide-character
// strings because the Windows CE API knows no other; no host type appears here.
#pragma once

#include <cstdint>
#include <string>

namespace zephrel::platform {

using LibraryHandle = void*;
using SymbolAddress = void (*)();
using ThreadHandle = void*;
using ThreadEntry = std::uint32_t (*)(void* parameter);

// Loads a shared library by file name: first from the folder that holds the Zephrel library
// itself, then through the system's standard search; never from the working directory.
// Returns nullptr on failure; then `failure`, when given, receives the system's reason for each
// place it looked, separated by "; " (a file that is there but is no library says so first).
LibraryHandle load_library(const wchar_t* file_name, std::wstring* failure = nullptr);

// Finds an exported symbol of a loaded library; nullptr when it is missing.
SymbolAddress find_symbol(LibraryHandle library, const wchar_t* name);

void release_library(LibraryHandle library);

void sleep_ms(std::uint32_t milliseconds);

// Milliseconds since an arbitrary start; wraps at 2^32, so callers take differences as unsigned
// 32-bit values.
std::uint32_t tick_ms();

// Starts a thread at normal priority that runs entry(parameter) at once; nullptr on failure.
// Normal priority asks for nothing of its own: on POSIX the thread inherits the scheduling
// policy and priority of the thread that starts it, on Win32 it runs at THREAD_PRIORITY_NORMAL
// in the process's priority class.
ThreadHandle start_thread(ThreadEntry entry, void* parameter);

// Waits until a thread started above has returned, then frees its handle; nothing for nullptr.
void join_thread(ThreadHandle thread);

// Shows text to the operator, captioned, and returns when the operator has acknowledged it.
void message_box(const wchar_t* text, const wchar_t* caption);

// One line of the system's debug output.
void debug_output(const wchar_t* line);

// The caption of the library's own message boxes: its module name.
const wchar_t* module_name();

// A mutual-exclusion lock; the host keeps its native lock behind the opaque storage.
class Mutex {
public:
    Mutex();
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void lock();
    void unlock();

private:
    void* native_;
};

// Holds a Mutex for one scope.
class LockGuard {
public:
    explicit LockGuard(Mutex& mutex) : mutex_(mutex) { mutex_.lock(); }
    ~LockGuard() { mutex_.unlock(); }
    LockGuard(const LockGuard&) = delete;
    LockGuard& operator=(const LockGuard&) = delete;

private:
    Mutex& mutex_;
};

}  // namespace zephrel::platform
