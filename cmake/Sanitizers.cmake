# PLENTH_SANITIZE=address builds everything with AddressSanitizer and UndefinedBehaviorSanitizer;
# PLENTH_SANITIZE=thread with ThreadSanitizer.
set(PLENTH_SANITIZE "" CACHE STRING "Sanitizers to build with: address or thread (empty: none)")

if(PLENTH_SANITIZE STREQUAL "address")
    set(plenth_sanitizer_flags -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
elseif(PLENTH_SANITIZE STREQUAL "thread")
    set(plenth_sanitizer_flags -fsanitize=thread -fno-omit-frame-pointer)
elseif(NOT PLENTH_SANITIZE STREQUAL "")
    message(FATAL_ERROR "PLENTH_SANITIZE must be empty, address or thread")
endif()

if(plenth_sanitizer_flags)
    add_compile_options(${plenth_sanitizer_flags})
    add_link_options(${plenth_sanitizer_flags})
endif()
