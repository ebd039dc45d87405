// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#include "ImportCounter.h"

#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace plenth::test
{
namespace
{
    // Only the thread that counts is counted. (No thread_local: MinGW's allocates on first use,
    // which would call the allocation hook from within itself.)
    std::atomic<DWORD> countedThread { 0 };
    // Running totals for the whole program that are never reset; an ImportCounter remembers where
    // they stood and reports the difference. They are atomic because any thread may enter a hook.
    std::atomic<std::int64_t> allocationCount { 0 }, waitCount { 0 };

    // Each hook counts, then calls what the import pointed to before.
    template <typename Function>
    struct Original
    {
        static inline Function function = nullptr;
    };

// Parameters and arguments bring their own parentheses, so a list with commas passes as one macro
// argument and can be pasted straight after the function's name. A call is counted before it is
// made, whatever its outcome: a failed allocation counts, and so does a wait with a timeout of 0.
// The hook itself must neither allocate nor wait.
#define PLENTH_COUNTING_HOOK(counter, Result, name, Parameters, arguments) \
    using name##Type = Result (WINAPI*) Parameters;                        \
    Result WINAPI name##Hook Parameters                                    \
    {                                                                      \
        if (GetCurrentThreadId() == countedThread.load())                  \
            ++counter;                                                     \
        return Original<name##Type>::function arguments;                   \
    }

    // the C runtime's allocators use the C calling convention, which on x64 is the same
    PLENTH_COUNTING_HOOK (allocationCount, void*, malloc, (size_t size), (size))
    PLENTH_COUNTING_HOOK (allocationCount, void*, calloc, (size_t count, size_t size), (count, size))
    PLENTH_COUNTING_HOOK (allocationCount, void*, realloc, (void* p, size_t size), (p, size))
    PLENTH_COUNTING_HOOK (allocationCount, void*, _aligned_malloc, (size_t size, size_t alignment), (size, alignment))
    PLENTH_COUNTING_HOOK (allocationCount, LPVOID, HeapAlloc, (HANDLE heap, DWORD flags, SIZE_T size), (heap, flags, size))
    PLENTH_COUNTING_HOOK (allocationCount, LPVOID, HeapReAlloc, (HANDLE heap, DWORD flags, LPVOID p, SIZE_T size), (heap, flags, p, size))
    PLENTH_COUNTING_HOOK (allocationCount, LPVOID, VirtualAlloc, (LPVOID p, SIZE_T size, DWORD type, DWORD protect), (p, size, type, protect))
    PLENTH_COUNTING_HOOK (waitCount, void, EnterCriticalSection, (LPCRITICAL_SECTION section), (section))
    PLENTH_COUNTING_HOOK (waitCount, void, AcquireSRWLockExclusive, (PSRWLOCK lock), (lock))
    PLENTH_COUNTING_HOOK (waitCount, void, AcquireSRWLockShared, (PSRWLOCK lock), (lock))
    PLENTH_COUNTING_HOOK (waitCount, DWORD, WaitForSingleObject, (HANDLE h, DWORD ms), (h, ms))
    PLENTH_COUNTING_HOOK (waitCount, DWORD, WaitForSingleObjectEx, (HANDLE h, DWORD ms, BOOL alertable), (h, ms, alertable))
    PLENTH_COUNTING_HOOK (waitCount, DWORD, WaitForMultipleObjects, (DWORD n, const HANDLE* h, BOOL all, DWORD ms), (n, h, all, ms))
    PLENTH_COUNTING_HOOK (waitCount, void, Sleep, (DWORD ms), (ms))
    PLENTH_COUNTING_HOOK (waitCount, DWORD, SleepEx, (DWORD ms, BOOL alertable), (ms, alertable))
#undef PLENTH_COUNTING_HOOK

    struct Hook
    {
        const char* name;
        void* hook;
        // Where patch stores the address that the slot held, for the hook to call through.
        void** original;
    };

// The import's name and the hook come from one token, so an entry cannot pair one function's name
// with another's hook.
#define PLENTH_HOOK(name) \
    Hook { #name, (void*) &name##Hook, (void**) &Original < name##Type> ::function }
    // A hook defined above takes effect only when it is listed here too, as watch looks up names
    // in this table alone. Functions that release memory are not listed, so they count nothing.
    const Hook hooks[] = { PLENTH_HOOK (malloc),
                           PLENTH_HOOK (calloc),
                           PLENTH_HOOK (realloc),
                           PLENTH_HOOK (_aligned_malloc),
                           PLENTH_HOOK (HeapAlloc),
                           PLENTH_HOOK (HeapReAlloc),
                           PLENTH_HOOK (VirtualAlloc),
                           PLENTH_HOOK (EnterCriticalSection),
                           PLENTH_HOOK (AcquireSRWLockExclusive),
                           PLENTH_HOOK (AcquireSRWLockShared),
                           PLENTH_HOOK (WaitForSingleObject),
                           PLENTH_HOOK (WaitForSingleObjectEx),
                           PLENTH_HOOK (WaitForMultipleObjects),
                           PLENTH_HOOK (Sleep),
                           PLENTH_HOOK (SleepEx) };
#undef PLENTH_HOOK

    // The original is stored before the slot is replaced, because another thread may call through
    // the slot as soon as it changes.
    void patch (void** slot, const Hook& hook)
    {
        DWORD protection = 0;
        // The loader may have left the import table read-only, and writing to it would then fault.
        VirtualProtect (slot, sizeof (void*), PAGE_READWRITE, &protection);
        // Only the first address is kept. When a module is watched again its slot already holds
        // the hook, and storing that would make the hook call itself without end.
        if (*hook.original == nullptr)
            *hook.original = *slot;
        *slot = hook.hook;
        // VirtualProtect fails without a place for the old protection, so the variable is passed
        // again.
        VirtualProtect (slot, sizeof (void*), protection, &protection);
    }
} // namespace

// Walks the module's import directory in memory and patches each slot whose name is in the table.
// True means that the module was found, even if nothing in it matched. Delay-loaded imports are in
// a different directory and stay as they are.
bool ImportCounter::watch (const wchar_t* moduleName)
{
    // A module's handle is its base address, and the offsets in its headers are relative to it.
    auto* base = reinterpret_cast<BYTE*> (GetModuleHandleW (moduleName)); // null: this program
    if (base == nullptr)
        return false;
    const auto* headers = reinterpret_cast<const IMAGE_NT_HEADERS*> (base + reinterpret_cast<const IMAGE_DOS_HEADER*> (base)->e_lfanew);
    const auto& imports = headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    // The list has no count; a descriptor without a name ends it.
    for (auto* library = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*> (base + imports.VirtualAddress); library->Name != 0; ++library)
    {
        // the names are in the original thunks, the addresses the loader bound in the first ones
        const auto* names = reinterpret_cast<const IMAGE_THUNK_DATA*> (base + (library->OriginalFirstThunk != 0 ? library->OriginalFirstThunk : library->FirstThunk));
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*> (base + library->FirstThunk);
        // Names and slots are parallel arrays, so both pointers must advance together, also past
        // entries that are skipped.
        for (; names->u1.AddressOfData != 0; ++names, ++slots)
        {
            // An import by ordinal holds a number instead of the offset of a name, so it must not
            // be followed as one.
            if (IMAGE_SNAP_BY_ORDINAL (names->u1.Ordinal))
                continue;
            const char* name = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*> (base + names->u1.AddressOfData)->Name;
            // Only the function's name is compared, not the library's, so malloc matches whichever
            // C runtime the module imports it from.
            for (const auto& hook : hooks)
                if (std::strcmp (name, hook.name) == 0)
                    patch (reinterpret_cast<void**> (&slots->u1.Function), hook);
        }
    }
    return true;
}

// The totals are read first, so calls counted for an earlier counter are left out of this one.
ImportCounter::ImportCounter() noexcept
    : allocationsAtStart (allocationCount)
    , waitsAtStart (waitCount)
{
    // There is one counted thread for the whole program: a counter made on another thread takes
    // over, and the earlier one no longer sees its own thread's calls. The destructor does not
    // clear it.
    countedThread = GetCurrentThreadId();
}

// Reading does not stop the counting. If the total was 120 at the start and is 123 now, this gives
// 3, and a later call may give more.
std::int64_t ImportCounter::allocations() const noexcept { return allocationCount - allocationsAtStart; }
std::int64_t ImportCounter::waits() const noexcept { return waitCount - waitsAtStart; }

} // namespace plenth::test
