# The Windows test host: GoogleTest, compiled from Debian's sources for Windows, and a console
# program that loads the built VST3 through JUCE's VST3 hosting and the built CLAP through the
# tests' own CLAP host, run under Wine by scripts/test.sh (PLENTH_VST3 names the bundle's DLL,
# PLENTH_CLAP the CLAP, PLENTH_CHECK_DIR what to compare with).
set(googletest /usr/src/googletest/googletest)
add_library(plenth_windows_gtest STATIC ${googletest}/src/gtest-all.cc)
target_include_directories(plenth_windows_gtest PUBLIC ${googletest}/include PRIVATE ${googletest})

set(plenth_windows_test_sources tests/Windows/WindowsHostTest.cpp tests/Windows/ImportCounter.cpp tests/Windows/ImportCounter.h)
add_executable(plenth_windows_tests ${plenth_windows_test_sources})
plenth_own_sources(${plenth_windows_test_sources})
target_include_directories(plenth_windows_tests PRIVATE tests)
target_compile_definitions(plenth_windows_tests PRIVATE "PLENTH_VERSION=\"${PROJECT_VERSION}\""
    "PLENTH_VST3_BUNDLE=juce::SystemStats::getEnvironmentVariable (\"PLENTH_VST3\", {})")
target_link_libraries(plenth_windows_tests PRIVATE plenth_plugin_code plenth_windows_gtest plenth_warnings)

# and the CLAP, through the tests' own CLAP host (PLENTH_CLAP names the file)
if(TARGET Plenth_CLAP)
    set(plenth_windows_clap_test_sources tests/Clap/ClapHost.cpp tests/Clap/ClapPluginTest.cpp tests/Clap/ClapWindowTest.cpp)
    target_sources(plenth_windows_tests PRIVATE ${plenth_windows_clap_test_sources})
    plenth_own_sources(${plenth_windows_clap_test_sources})
    target_include_directories(plenth_windows_tests SYSTEM PRIVATE "${PLENTH_CLAP_INCLUDE}")
endif()
