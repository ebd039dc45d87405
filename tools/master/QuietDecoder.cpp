// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
//
// libsndfile decodes MP3 with mpg123, which writes warnings of its own to standard error
// ("Warning: Xing stream size off by more than 1%, fuzzy seeking may be even more fuzzy than by
// design!"), naming no file, in the middle of the progress board. plenth-master says what
// matters of a file itself, so every decoder libsndfile makes is made quiet as it is made: on
// Linux by standing in for mpg123_new, on Windows (mpg123 linked in) through the linker's
// --wrap=mpg123_new.
#ifndef _WIN32
    #include <dlfcn.h>
#endif

extern "C"
{
    struct mpg123_handle_struct;
    // mpg123's own values (mpg123.h): MPG123_ADD_FLAGS of enum mpg123_parms, MPG123_QUIET of
    // enum mpg123_param_flags; mpg123_param2 takes them as the ints they are
    constexpr int mpg123AddFlags = 2;
    constexpr long mpg123Quiet = 0x20;
    int mpg123_param2 (mpg123_handle_struct* decoder, int parameter, long value, double fractional);

#ifdef _WIN32
    mpg123_handle_struct* __real_mpg123_new (const char* decoder, int* error);

    mpg123_handle_struct* __wrap_mpg123_new (const char* name, int* error)
    {
        auto* decoder = __real_mpg123_new (name, error);
        if (decoder != nullptr)
            mpg123_param2 (decoder, mpg123AddFlags, mpg123Quiet, 0.0);
        return decoder;
    }
#else
    mpg123_handle_struct* mpg123_new (const char* name, int* error)
    {
        using New = mpg123_handle_struct* (*) (const char*, int*);
        using Param = int (*) (mpg123_handle_struct*, int, long, double);
        static const auto made = reinterpret_cast<New> (dlsym (RTLD_NEXT, "mpg123_new"));
        static const auto set = reinterpret_cast<Param> (dlsym (RTLD_NEXT, "mpg123_param2"));
        auto* decoder = made != nullptr ? made (name, error) : nullptr;
        if (decoder != nullptr && set != nullptr)
            set (decoder, mpg123AddFlags, mpg123Quiet, 0.0);
        return decoder;
    }
#endif
}
