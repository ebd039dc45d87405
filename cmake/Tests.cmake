# GoogleTest suites, run through CTest. Engine tests need no GUI and link only plenth_engine.
find_package(GTest REQUIRED)
include(GoogleTest)

add_library(plenth_test_support INTERFACE)
target_link_libraries(plenth_test_support INTERFACE plenth_realtime_guard GTest::gtest)

set(plenth_engine_test_sources
    tests/Engine/LoudnessMeterTest.cpp
    tests/Engine/TruePeakTest.cpp
    tests/Engine/LimiterTest.cpp
    tests/Engine/ToneTest.cpp
    tests/Engine/CompressorTest.cpp
    tests/Engine/LearningTest.cpp
    tests/Engine/ChainTest.cpp
    tests/Engine/MeteringTest.cpp
    tests/Engine/MasteringTest.cpp
    tests/Engine/SaturationTest.cpp
    tests/Engine/RatesTest.cpp)
add_executable(plenth_engine_tests ${plenth_engine_test_sources})
plenth_own_sources(${plenth_engine_test_sources})
target_link_libraries(plenth_engine_tests PRIVATE
    plenth_engine plenth_signals plenth_test_support GTest::gtest_main PkgConfig::EBUR128 plenth_warnings)
gtest_discover_tests(plenth_engine_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS engine)

if(PLENTH_PLUGIN)
    # The processor and the window's units, and the built .vst3 loaded as a host loads it (JUCE's
    # VST3 hosting is switched on here only).
    set(plenth_plugin_test_sources
        tests/Processor/main.cpp
        tests/Processor/ProcessorTest.cpp
        tests/Processor/Vst3HostTest.cpp
        tests/Theme/ThemeTest.cpp
        tests/Widgets/WidgetsTest.cpp
        tests/Widgets/LookPictureTest.cpp
        tests/GardenView/GardenModelTest.cpp
        tests/GardenView/GardenCanTest.cpp
        tests/GardenView/GardenPictureTest.cpp
        tests/GardenView/PixelPainterTest.cpp
        tests/Editor/EditorTest.cpp)
    add_executable(plenth_plugin_tests ${plenth_plugin_test_sources})
    plenth_own_sources(${plenth_plugin_test_sources})
    # where the built bundle is, and where the pictures go
    set(plenth_test_paths
        "PLENTH_VST3_BUNDLE=\"$<TARGET_FILE_DIR:Plenth_VST3>/../..\""
        "PLENTH_PICTURE_DIR=\"${CMAKE_CURRENT_BINARY_DIR}/look\""
        "PLENTH_STATE_DIR=\"${CMAKE_CURRENT_SOURCE_DIR}/tests/Processor/states\"")
    target_compile_definitions(plenth_plugin_tests PRIVATE "PLENTH_VERSION=\"${PROJECT_VERSION}\"" ${plenth_test_paths})
    find_package(X11 REQUIRED)
    target_link_libraries(plenth_plugin_tests PRIVATE plenth_plugin_code plenth_signals plenth_test_support X11::X11 plenth_warnings)
    add_dependencies(plenth_plugin_tests Plenth_VST3)
    gtest_discover_tests(plenth_plugin_tests DISCOVERY_TIMEOUT 120 PROPERTIES LABELS processor)

    # The hosted plug-in's window on the screen, read back from the X server: one at a time, so
    # no other test's window covers it.
    set(plenth_window_test_sources tests/Processor/main.cpp tests/Editor/HostedWindowTest.cpp)
    add_executable(plenth_window_tests ${plenth_window_test_sources})
    plenth_own_sources(tests/Editor/HostedWindowTest.cpp)
    target_compile_definitions(plenth_window_tests PRIVATE ${plenth_test_paths})
    target_link_libraries(plenth_window_tests PRIVATE plenth_juce_gui plenth_signals plenth_engine GTest::gtest X11::X11 plenth_warnings)
    add_dependencies(plenth_window_tests Plenth_VST3)
    gtest_discover_tests(plenth_window_tests DISCOVERY_TIMEOUT 120 PROPERTIES LABELS window RUN_SERIAL TRUE)

    # Where the message thread and the audio thread run at once; scripts/test.sh also runs
    # these in a ThreadSanitizer build, so they stay apart from the tests that load the VST3.
    set(plenth_thread_test_sources tests/Processor/main.cpp tests/Processor/ThreadingTest.cpp)
    add_executable(plenth_thread_tests ${plenth_thread_test_sources})
    plenth_own_sources(tests/Processor/ThreadingTest.cpp)
    target_link_libraries(plenth_thread_tests PRIVATE plenth_plugin_code plenth_signals plenth_test_support plenth_warnings)
    gtest_discover_tests(plenth_thread_tests DISCOVERY_TIMEOUT 120 PROPERTIES LABELS threads)

    # plenth-master run as a user runs it, against the plug-in hosted as a DAW hosts it
    if(TARGET plenth-master)
        add_executable(plenth_tool_tests tests/Processor/main.cpp tests/Tools/MasterTest.cpp)
        plenth_own_sources(tests/Tools/MasterTest.cpp)
        target_compile_definitions(plenth_tool_tests PRIVATE ${plenth_test_paths} "PLENTH_MASTER=\"$<TARGET_FILE:plenth-master>\""
                                   "PLENTH_TOOLS_TEST_DATA=\"${CMAKE_CURRENT_SOURCE_DIR}/tests/Tools/data\""
                                   "PLENTH_VERSION=\"${PROJECT_VERSION}\"")
        target_link_libraries(plenth_tool_tests PRIVATE plenth_plot plenth_juce_gui plenth_signals plenth_test_support PkgConfig::EBUR128 plenth_warnings)
        add_dependencies(plenth_tool_tests plenth-master Plenth_VST3)
        gtest_discover_tests(plenth_tool_tests DISCOVERY_TIMEOUT 120 PROPERTIES LABELS tools)
    endif()

    # The LV2: Debian's LV2 tools read its description; a lilv host runs it. (lv2apply cannot:
    # it refuses plug-ins with atom ports, which JUCE's LV2 plug-ins use for their parameters.)
    get_target_property(plenth_lv2_bundle Plenth_LV2 LIBRARY_OUTPUT_DIRECTORY)
    find_program(LV2INFO lv2info)
    pkg_check_modules(LILV IMPORTED_TARGET lilv-0)
    if(LV2INFO AND LILV_FOUND)
        add_test(NAME Lv2Tools.ListAndDescribeThePlugin
            COMMAND "${CMAKE_CURRENT_SOURCE_DIR}/tests/Processor/lv2-tools.sh" "${plenth_lv2_bundle}/.." "${PLENTH_LV2_URI}")
        set_tests_properties(Lv2Tools.ListAndDescribeThePlugin PROPERTIES LABELS host)

        add_executable(plenth_lv2_tests tests/Processor/Lv2HostTest.cpp)
        plenth_own_sources(tests/Processor/Lv2HostTest.cpp)
        target_compile_definitions(plenth_lv2_tests PRIVATE "PLENTH_LV2_BUNDLE=\"${plenth_lv2_bundle}\"" "PLENTH_LV2_URI=\"${PLENTH_LV2_URI}\"")
        target_link_libraries(plenth_lv2_tests PRIVATE plenth_engine plenth_signals PkgConfig::LILV PkgConfig::EBUR128 GTest::gtest_main plenth_warnings)
        add_dependencies(plenth_lv2_tests Plenth_LV2)
        gtest_discover_tests(plenth_lv2_tests DISCOVERY_TIMEOUT 120 PROPERTIES LABELS host)
    else()
        message(WARNING "lv2info or lilv not found (Debian packages lilv-utils, liblilv-dev): the LV2 checks are skipped")
    endif()

    # What a real host reports: Ardour's VST3 scanner, where Debian's ardour package is installed.
    find_program(ARDOUR_VST3_SCANNER ardour-vst3-scanner PATHS /usr/lib/ardour8 /usr/lib/ardour7 NO_DEFAULT_PATH)
    if(ARDOUR_VST3_SCANNER)
        add_test(NAME ArdourScanner.ReportsTheIdentity
            COMMAND "${CMAKE_CURRENT_SOURCE_DIR}/tests/Processor/ardour-scan.sh" "${ARDOUR_VST3_SCANNER}" "$<TARGET_FILE_DIR:Plenth_VST3>/../.." "${PROJECT_VERSION}")
        set_tests_properties(ArdourScanner.ReportsTheIdentity PROPERTIES LABELS host)
    else()
        message(WARNING "Ardour's VST3 scanner not found (Debian package ardour): the real-host check is skipped")
    endif()
endif()
