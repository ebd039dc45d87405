# Fuzz targets: the saved state, the processor at any rate and block size, plenth-master's
# options. With PLENTH_SANITIZE=fuzzer each is a libFuzzer program; in a test build each is a
# plain program that replays its corpus (tests/Fuzz/corpus/NAME, every input that once broke
# something among them) as a CTest test, the AddressSanitizer build's included.
set(plenth_fuzz_corpus "${CMAKE_CURRENT_SOURCE_DIR}/tests/Fuzz/corpus")

function(plenth_add_fuzz_target name source)
    set(target plenth_fuzz_${name})
    if(PLENTH_SANITIZE STREQUAL "fuzzer")
        add_executable(${target} tests/Fuzz/${source})
        target_link_options(${target} PRIVATE -fsanitize=fuzzer)
    else()
        add_executable(${target} tests/Fuzz/${source} tests/Fuzz/Replay.cpp)
        add_test(NAME fuzz_corpus_${name} COMMAND ${target} "${plenth_fuzz_corpus}/${name}")
        set_tests_properties(fuzz_corpus_${name} PROPERTIES LABELS fuzz)
    endif()
    plenth_own_sources(tests/Fuzz/${source} tests/Fuzz/Replay.cpp)
    target_include_directories(${target} PRIVATE tests tools)
    target_link_libraries(${target} PRIVATE ${ARGN} plenth_warnings)
endfunction()

plenth_add_fuzz_target(state StateFuzzer.cpp plenth_plugin_code)
plenth_add_fuzz_target(processor ProcessorFuzzer.cpp plenth_plugin_code plenth_realtime_guard)
if(PLENTH_TOOLS)
    plenth_add_fuzz_target(options OptionsFuzzer.cpp plenth_mastering)
endif()
