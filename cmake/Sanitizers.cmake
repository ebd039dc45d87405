# PLENTH_SANITIZE=address builds our own code with AddressSanitizer and UndefinedBehaviorSanitizer
# and links the runtimes into everything; JUCE's modules stay as in a plain build (the allocator
# is checked for them all the same), so they come from ccache. PLENTH_SANITIZE=thread builds
# everything with ThreadSanitizer, which needs all code instrumented. PLENTH_SANITIZE=fuzzer (with
# clang) builds the fuzz targets with libFuzzer: our code with AddressSanitizer and
# UndefinedBehaviorSanitizer as above, and everything with the fuzzer's coverage, so that it
# finds its way through JUCE's XML parser as well as through ours.
set(PLENTH_SANITIZE "" CACHE STRING "Sanitizers to build with: address, thread or fuzzer (empty: none)")
set(plenth_own_source_flags "")

if(PLENTH_SANITIZE STREQUAL "address")
    set(plenth_own_source_flags -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
elseif(PLENTH_SANITIZE STREQUAL "thread")
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
elseif(PLENTH_SANITIZE STREQUAL "fuzzer")
    set(plenth_own_source_flags -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    add_compile_options(-fsanitize=fuzzer-no-link)
    add_link_options(-fsanitize=address,undefined)
elseif(NOT PLENTH_SANITIZE STREQUAL "")
    message(FATAL_ERROR "PLENTH_SANITIZE must be empty, address, thread or fuzzer")
endif()
