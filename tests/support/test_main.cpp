// The test programs' main. On Windows a test program must end with no thread but its main one:
// Wine (32-bit, 8.x) sometimes crashes in the process's exit while it ends a thread that waits,
// after every test has passed. GoogleTest itself leaves such a thread: on Windows it watches
// each thread that used its thread-local state (every SCOPED_TRACE or failure does) from a
// thread of its own, which waits for the watched thread to end. So the tests run on a thread
// of their own here, and the main thread waits until GoogleTest's watchers have seen it end.
#include <gtest/gtest.h>

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <tlhelp32.h>

#include <chrono>
#include <cstdint>
#include <thread>

namespace {

// NtQueryInformationThread's class for a thread's start address as the program passed it.
constexpr ULONG kThreadWin32StartAddress = 9;
using QueryThread = LONG(WINAPI*)(HANDLE, ULONG, PVOID, ULONG, PULONG);

struct Image {
    std::uintptr_t begin = 0;
    std::uintptr_t end = 0;
};

Image program_image()
{
    const auto* base = reinterpret_cast<const unsigned char*>(GetModuleHandleW(nullptr));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const auto begin = reinterpret_cast<std::uintptr_t>(base);
    return {begin, begin + nt->OptionalHeader.SizeOfImage};
}

// Whether a thread other than this one started in the program's own code. The program's
// threads otherwise come from std::thread, which starts them in the C runtime's DLL: what
// starts here is GoogleTest's watcher, created with CreateThread.
bool watcher_left(QueryThread query, const Image& image)
{
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        return false;
    }
    const DWORD process = GetCurrentProcessId();
    const DWORD self = GetCurrentThreadId();
    bool found = false;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more && !found;
         more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID != process || entry.th32ThreadID == self) {
            continue;
        }
        const HANDLE thread = OpenThread(THREAD_QUERY_INFORMATION, FALSE, entry.th32ThreadID);
        if (thread == nullptr) {
            continue;  // already gone
        }
        void* start = nullptr;
        if (query(thread, kThreadWin32StartAddress, &start, sizeof start, nullptr) == 0) {
            const auto address = reinterpret_cast<std::uintptr_t>(start);
            found = address >= image.begin && address < image.end;
        }
        CloseHandle(thread);
    }
    CloseHandle(snapshot);
    return found;
}

void wait_for_watchers()
{
    const auto query = reinterpret_cast<QueryThread>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationThread")));
    if (query == nullptr) {
        return;
    }
    const Image image = program_image();
    // A watcher ends as soon as it sees its thread's end; the bound only keeps a program that
    // went wrong from hanging here.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (watcher_left(query, image) && std::chrono::steady_clock::now() < give_up) {
        Sleep(1);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    int result = 1;
    std::thread tests([&] {
        testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    });
    tests.join();
    wait_for_watchers();
    return result;
}

#else

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

#endif
