# plenth-master's libraries for Windows, cross-built as static archives by
# scripts/windows-libraries.sh: libsndfile with what it reads and writes FLAC, Ogg Vorbis, Opus
# and MP3 through, TagLib (with zlib) and libsoxr, under the names pkg-config gives them on
# Linux, in the order a static link needs.
function(plenth_windows_library target)
    set(paths)
    foreach(name ${ARGN})
        find_library(PLENTH_WINDOWS_LIB_${name} NAMES lib${name}.a REQUIRED)
        list(APPEND paths ${PLENTH_WINDOWS_LIB_${name}})
    endforeach()
    add_library(${target} INTERFACE IMPORTED)
    target_link_libraries(${target} INTERFACE ${paths})
    target_include_directories(${target} INTERFACE ${PLENTH_WINDOWS_AUDIO_INCLUDE})
endfunction()

find_path(PLENTH_WINDOWS_AUDIO_INCLUDE sndfile.h REQUIRED)

plenth_windows_library(PkgConfig::SNDFILE sndfile FLAC vorbisenc vorbis opus ogg mpg123 mp3lame)
# mpg123 asks Windows whether a path is relative; FLAC's and Opus's checked memory functions
# (_FORTIFY_SOURCE) are MinGW's libssp, linked in as everything else
target_link_libraries(PkgConfig::SNDFILE INTERFACE shlwapi ssp)
plenth_windows_library(PkgConfig::TAGLIB tag z)
target_compile_definitions(PkgConfig::TAGLIB INTERFACE TAGLIB_STATIC)
plenth_windows_library(PkgConfig::SOXR soxr)
