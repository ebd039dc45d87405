# Cross-building for Windows x64 with Debian's MinGW-w64 (the POSIX threads flavour, which
# std::thread and std::mutex need), from Linux.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triple}-g++-posix)
set(CMAKE_RC_COMPILER ${triple}-windres)
set(CMAKE_AR ${triple}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${triple}-gcc-ranlib-posix CACHE FILEPATH "")

# Libraries and headers come from the MinGW sysroot and the folder the cross-built libraries
# were installed into; programs (JUCE's juceaide, CMake packages) from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${triple} ${PLENTH_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
# Debian's JUCE keeps its CMake package under the build machine's multiarch folder.
file(GLOB juce_package_dirs /usr/lib/*/cmake/JUCE-*)
list(APPEND CMAKE_PREFIX_PATH ${juce_package_dirs})
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES PLENTH_WINDOWS_PREFIX)

# GCC cannot align the stack to 32 bytes on Windows (GCC bug 54412), so AVX values spilled
# there may sit unaligned: the assembler makes every aligned vector move an unaligned one.
set(CMAKE_C_FLAGS_INIT "-Wa,-muse-unaligned-vector-move")
set(CMAKE_CXX_FLAGS_INIT "-Wa,-muse-unaligned-vector-move")
# No MinGW runtime DLLs to ship: the C and C++ runtimes and winpthreads are linked in.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")
