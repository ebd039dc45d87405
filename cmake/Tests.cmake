# GoogleTest suites, run through CTest. Engine tests need no GUI and link only plenth_engine.
find_package(GTest REQUIRED)
include(GoogleTest)

add_library(plenth_test_support INTERFACE)
target_link_libraries(plenth_test_support INTERFACE plenth_realtime_guard GTest::gtest)

# plenth_add_test_suite(NAME LABEL label SOURCES ... LIBRARIES ... [DEFINITIONS ...]
#                       [DEPENDS target...] [SERIAL])
# One GoogleTest program; CTest finds its tests and gives them the label. SERIAL runs them
# one at a time and apart from every other test.
function(plenth_add_test_suite name)
    cmake_parse_arguments(PARSE_ARGV 1 suite "SERIAL" "LABEL" "SOURCES;LIBRARIES;DEFINITIONS;DEPENDS")
    add_executable(${name} ${suite_SOURCES})
    plenth_own_sources(${suite_SOURCES})
    target_compile_definitions(${name} PRIVATE ${suite_DEFINITIONS})
    target_link_libraries(${name} PRIVATE ${suite_LIBRARIES} plenth_warnings)
    if(suite_DEPENDS)
        add_dependencies(${name} ${suite_DEPENDS})
    endif()
    set(properties LABELS ${suite_LABEL})
    if(suite_SERIAL)
        list(APPEND properties RUN_SERIAL TRUE)
    endif()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120 PROPERTIES ${properties})
endfunction()

plenth_add_test_suite(plenth_engine_tests LABEL engine
    SOURCES tests/Engine/LoudnessMeterTest.cpp tests/Engine/TruePeakTest.cpp tests/Engine/LimiterTest.cpp
            tests/Engine/ToneTest.cpp tests/Engine/CompressorTest.cpp tests/Engine/LearningTest.cpp
            tests/Engine/ChainTest.cpp tests/Engine/MeteringTest.cpp tests/Engine/MasteringTest.cpp
            tests/Engine/SaturationTest.cpp tests/Engine/RatesTest.cpp tests/Engine/FirstHearingTest.cpp tests/Engine/MatchingTest.cpp
            tests/Engine/StreamingServicesTest.cpp
    LIBRARIES plenth_engine plenth_signals plenth_test_support GTest::gtest_main PkgConfig::EBUR128)

if(PLENTH_PLUGIN)
    find_package(X11 REQUIRED)
    # where the built bundle is, where the pictures go, and the blocks kept from earlier versions
    set(plenth_test_paths
        "PLENTH_VST3_BUNDLE=\"$<TARGET_FILE_DIR:Plenth_VST3>/../..\""
        "PLENTH_PICTURE_DIR=\"${CMAKE_CURRENT_BINARY_DIR}/look\""
        "PLENTH_STATE_DIR=\"${CMAKE_CURRENT_SOURCE_DIR}/tests/Processor/states\""
        "PLENTH_FUZZ_CORPUS_DIR=\"${CMAKE_CURRENT_SOURCE_DIR}/tests/Fuzz/corpus\""
        "PLENTH_VERSION=\"${PROJECT_VERSION}\"")

    # The processor and the window's units, and the built .vst3 loaded as a host loads it (JUCE's
    # VST3 hosting is switched on here only).
    plenth_add_test_suite(plenth_plugin_tests LABEL processor
        SOURCES tests/Processor/main.cpp tests/Processor/ProcessorTest.cpp tests/Processor/MatchTest.cpp tests/Processor/SavedStateTest.cpp
                tests/Processor/StateReaderTest.cpp tests/Processor/PlayedTimelineTest.cpp
                tests/Processor/Vst3HostTest.cpp tests/Theme/ThemeTest.cpp tests/Widgets/WidgetsTest.cpp
                tests/Widgets/LookPictureTest.cpp tests/GardenView/GardenModelTest.cpp
                tests/GardenView/GardenCanTest.cpp tests/GardenView/GardenPictureTest.cpp
                tests/GardenView/PixelPainterTest.cpp tests/Editor/EditorTest.cpp
        LIBRARIES plenth_plugin_code plenth_signals plenth_test_support X11::X11 PkgConfig::EBUR128
        DEFINITIONS ${plenth_test_paths}
        DEPENDS Plenth_VST3)

    # The hosted plug-in's window on the screen, read back from the X server: one at a time, so
    # no other test's window covers it.
    plenth_add_test_suite(plenth_window_tests LABEL window SERIAL
        SOURCES tests/Processor/main.cpp tests/Editor/HostedWindowTest.cpp
        LIBRARIES plenth_juce_gui plenth_signals plenth_engine GTest::gtest X11::X11
        DEFINITIONS ${plenth_test_paths}
        DEPENDS Plenth_VST3)

    # The editor under the X server's own pointer: one at a time, since every window under the
    # pointer hears it move.
    plenth_add_test_suite(plenth_pointer_tests LABEL window SERIAL
        SOURCES tests/Processor/main.cpp tests/Editor/PointerTest.cpp
        LIBRARIES plenth_plugin_code plenth_signals plenth_test_support X11::X11
        DEFINITIONS ${plenth_test_paths}
        DEPENDS Plenth_VST3)

    # Where the message thread and the audio thread run at once; scripts/test.sh also runs
    # these in a ThreadSanitizer build, so they stay apart from the tests that load the VST3.
    plenth_add_test_suite(plenth_thread_tests LABEL threads
        SOURCES tests/Processor/main.cpp tests/Processor/ThreadingTest.cpp
        LIBRARIES plenth_plugin_code plenth_signals plenth_test_support)

    # plenth-master run as a user runs it, against the plug-in hosted as a DAW hosts it
    if(TARGET plenth-master)
        plenth_add_test_suite(plenth_tool_tests LABEL tools
            SOURCES tests/Processor/main.cpp tests/Tools/MasterTest.cpp tests/Tools/MasterFilesTest.cpp tests/Tools/MasterSafetyTest.cpp tests/Tools/ClusterRecipesTest.cpp
                    tests/Tools/LandingTest.cpp
                    tests/Tools/MeasuringTest.cpp tests/Tools/PlanTest.cpp tests/Tools/ProgressTest.cpp
            LIBRARIES plenth_plot plenth_juce_gui plenth_signals plenth_test_support PkgConfig::EBUR128
            DEFINITIONS ${plenth_test_paths} "PLENTH_MASTER=\"$<TARGET_FILE:plenth-master>\""
                        "PLENTH_SSHD=\"${CMAKE_CURRENT_SOURCE_DIR}/.cache/openssh-server/usr/sbin/sshd\""
                        "PLENTH_TOOLS_TEST_DATA=\"${CMAKE_CURRENT_SOURCE_DIR}/tests/Tools/data\""
                        "PLENTH_SOURCE_DIR=\"${CMAKE_CURRENT_SOURCE_DIR}\""
            DEPENDS plenth-master Plenth_VST3)
    endif()

    # The CLAP through the tests' own CLAP host, with the VST3 beside it; its window on the
    # screen, read back from the X server, one test at a time as the VST3's.
    if(TARGET Plenth_CLAP)
        set(plenth_clap_test_paths ${plenth_test_paths} "PLENTH_CLAP_FILE=\"${PLENTH_CLAP_FILE}\"")
        plenth_add_test_suite(plenth_clap_tests LABEL clap
            SOURCES tests/Processor/main.cpp tests/Clap/ClapHost.cpp tests/Clap/ClapPluginTest.cpp
            LIBRARIES plenth_plugin_code plenth_signals plenth_test_support
            DEFINITIONS ${plenth_clap_test_paths}
            DEPENDS Plenth_CLAP Plenth_VST3)
        # (and the client linked in, where the tests reach the window behind it)
        plenth_add_test_suite(plenth_clap_window_tests LABEL window SERIAL
            SOURCES tests/Processor/main.cpp tests/Clap/ClapHost.cpp tests/Clap/ClapWindowTest.cpp tests/Clap/ClapChangesTest.cpp
            LIBRARIES plenth_clap_code plenth_plugin_code plenth_signals plenth_test_support X11::X11
            DEFINITIONS ${plenth_clap_test_paths}
            DEPENDS Plenth_CLAP)
        target_include_directories(plenth_clap_tests SYSTEM PRIVATE "${PLENTH_CLAP_INCLUDE}")

        # What a real host lists: Qtractor's plug-in scanner, where Debian's qtractor is installed.
        find_program(QTRACTOR_PLUGIN_SCAN qtractor_plugin_scan PATHS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/qtractor NO_DEFAULT_PATH)
        if(QTRACTOR_PLUGIN_SCAN)
            add_test(NAME QtractorScan.ListsTheClap
                COMMAND "${CMAKE_CURRENT_SOURCE_DIR}/tests/Clap/qtractor-scan.sh" "${QTRACTOR_PLUGIN_SCAN}" "${PLENTH_CLAP_FILE}")
            set_tests_properties(QtractorScan.ListsTheClap PROPERTIES LABELS host)
        else()
            message(WARNING "Qtractor's plug-in scanner not found (Debian package qtractor): the CLAP's real-host check is skipped")
        endif()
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

        plenth_add_test_suite(plenth_lv2_tests LABEL host
            SOURCES tests/Processor/Lv2HostTest.cpp
            LIBRARIES plenth_engine plenth_signals PkgConfig::LILV PkgConfig::EBUR128 GTest::gtest_main
            DEFINITIONS "PLENTH_LV2_BUNDLE=\"${plenth_lv2_bundle}\"" "PLENTH_LV2_URI=\"${PLENTH_LV2_URI}\""
            DEPENDS Plenth_LV2)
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
