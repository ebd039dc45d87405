// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#include "RealtimeGuard.h"

#include <cstdlib>
#include <dlfcn.h>
#include <new>
#include <pthread.h>

namespace
{
// Counts this thread's heap allocations and mutex locks while isWatching is set, by replacing
// operator new and standing in front of two pthread functions. The flag and counters are
// thread_local, so work on other threads is left out. The counters are never reset; a
// RealtimeGuard notes their values at its start and reports the difference. Its destructor clears
// the flag, so guards on one thread must not be nested.
thread_local bool isWatching = false;
thread_local std::int64_t allocationCount = 0;
thread_local std::int64_t lockCount = 0;

void* allocate (std::size_t size)
{
    if (isWatching)
        ++allocationCount;
    // malloc (0) may return null, which would pass for a failure here, so an empty request asks
    // for one byte.
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    if (isWatching)
        ++allocationCount;
    const auto a = static_cast<std::size_t> (alignment);
    // The size is rounded up to a multiple of the alignment, as aligned_alloc asks: 100 bytes at
    // alignment 64 become 163 / 64 * 64 = 128.
    if (void* p = std::aligned_alloc (a, (size + a - 1) / a * a))
        return p;
    throw std::bad_alloc();
}

template <typename Function>
Function realFunction (const char* name)
{
    // RTLD_NEXT searches past this executable. An ordinary lookup would find the wrapper itself,
    // which would then call itself without end.
    return reinterpret_cast<Function> (dlsym (RTLD_NEXT, name));
}
} // namespace

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return std::malloc (size == 0 ? 1 : size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return std::malloc (size == 0 ? 1 : size); }
// free accepts memory from both malloc and aligned_alloc, so every form of delete can be the same.
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }

// The executable's definitions come first in symbol lookup, so every mutex lock in the
// process, JUCE's and the standard library's included, passes through here.
extern "C" int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    static const auto real = realFunction<int (*) (pthread_mutex_t*)> ("pthread_mutex_lock");
    if (isWatching)
        ++lockCount;
    return real (mutex);
}

// An attempt counts whether or not it gets the mutex.
extern "C" int pthread_mutex_trylock (pthread_mutex_t* mutex)
{
    static const auto real = realFunction<int (*) (pthread_mutex_t*)> ("pthread_mutex_trylock");
    if (isWatching)
        ++lockCount;
    return real (mutex);
}

namespace plenth::test
{

RealtimeGuard::RealtimeGuard()
{
    // the first lock looks up the real function, which may lock on its own
    pthread_mutex_t warmUp;
    pthread_mutex_init (&warmUp, nullptr);
    pthread_mutex_lock (&warmUp);
    pthread_mutex_unlock (&warmUp);
    pthread_mutex_destroy (&warmUp);

    allocationsAtStart = allocationCount;
    locksAtStart = lockCount;
    isWatching = true;
}

RealtimeGuard::~RealtimeGuard() { isWatching = false; }

// Ask on the thread that made the guard: the start value is a member, but the counter belongs to
// whichever thread reads it.
std::int64_t RealtimeGuard::allocations() const noexcept { return allocationCount - allocationsAtStart; }
std::int64_t RealtimeGuard::locks() const noexcept { return lockCount - locksAtStart; }

} // namespace plenth::test
