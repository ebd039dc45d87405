# Our own targets link plenth_warnings: JUCE's recommended set. Where CI asks, warnings in our
# own files are errors; JUCE's module sources, compiled into the same targets, only warn.
option(PLENTH_WARNINGS_AS_ERRORS "Treat warnings in our own code as errors" OFF)

add_library(plenth_warnings INTERFACE)
target_link_libraries(plenth_warnings INTERFACE juce::juce_recommended_warning_flags)

# Our own source files: warnings as errors where asked, and the sanitizers where asked. Every
# rounding of the DSP is part of its result, so no multiply and add may fuse into one (GCC
# would, for C++, on processors with FMA): every machine and vector width computes the same.
function(plenth_own_sources)
    set(options ${plenth_own_source_flags} $<$<CXX_COMPILER_ID:GNU,Clang>:-ffp-contract=off>)
    if(PLENTH_WARNINGS_AS_ERRORS)
        list(APPEND options -Werror)
    endif()
    if(options)
        set_property(SOURCE ${ARGN} APPEND PROPERTY COMPILE_OPTIONS ${options})
    endif()
endfunction()

