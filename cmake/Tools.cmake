# Command-line tools: they link plenth_engine, the same engine as the plug-in, and none of
# the plug-in's window.
find_package(Threads REQUIRED)
if(WIN32)
    include(cmake/windows/AudioLibraries.cmake)
else()
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
    pkg_check_modules(TAGLIB REQUIRED IMPORTED_TARGET taglib)
    pkg_check_modules(SOXR REQUIRED IMPORTED_TARGET soxr)
endif()

# reading and writing audio files, through libsndfile (the plug-ins do not use it), and what
# plenth-master asks of the operating system
if(WIN32)
    set(plenth_platform_source tools/master/PlatformWindows.cpp tools/master/NewFileWindows.cpp)
else()
    set(plenth_platform_source tools/master/PlatformPosix.cpp tools/master/NewFilePosix.cpp tools/master/PosixFiles.h)
endif()
set(PLENTH_AUDIO_FILES_SOURCES tools/master/AudioFiles.cpp tools/master/AudioFiles.h
    tools/master/AudioWriter.cpp tools/master/AudioWriter.h tools/master/FileEnds.cpp tools/master/FileEnds.h
    tools/master/NewFile.cpp tools/master/NewFile.h tools/master/Platform.h ${plenth_platform_source})
add_library(plenth_audio_files STATIC ${PLENTH_AUDIO_FILES_SOURCES})
target_include_directories(plenth_audio_files PUBLIC tools)
target_link_libraries(plenth_audio_files PUBLIC plenth_juce_basics PkgConfig::SNDFILE PRIVATE plenth_warnings)
plenth_own_sources(${PLENTH_AUDIO_FILES_SOURCES})

# plenth-master: options, the two passes and the measurements, then the plot in the
# plug-in's colours and fonts
set(PLENTH_MASTERING_SOURCES
    tools/master/Options.cpp tools/master/Options.h
    tools/master/Mastering.cpp tools/master/Mastering.h
    tools/master/Measuring.cpp tools/master/Measuring.h
    tools/master/Plan.cpp tools/master/Plan.h
    tools/master/EarlierReport.cpp tools/master/EarlierReport.h
    tools/master/Progress.cpp tools/master/Progress.h
    tools/master/Tags.cpp tools/master/Tags.h
    tools/master/Resampling.cpp tools/master/Resampling.h)
add_library(plenth_mastering STATIC ${PLENTH_MASTERING_SOURCES})
target_link_libraries(plenth_mastering PUBLIC plenth_engine plenth_audio_files PRIVATE PkgConfig::TAGLIB PkgConfig::SOXR plenth_warnings)
add_library(plenth_plot STATIC tools/master/Plot.cpp tools/master/Plot.h)
target_link_libraries(plenth_plot PUBLIC plenth_mastering plenth_look PRIVATE plenth_warnings)
set(PLENTH_MASTER_SOURCES
    tools/master/Main.cpp tools/master/QuietDecoder.cpp
    tools/master/Batch.cpp tools/master/Batch.h
    tools/master/Report.cpp tools/master/Report.h)
add_executable(plenth-master ${PLENTH_MASTER_SOURCES})
plenth_own_sources(${PLENTH_MASTERING_SOURCES} tools/master/Plot.cpp tools/master/Plot.h ${PLENTH_MASTER_SOURCES})
target_link_libraries(plenth-master PRIVATE plenth_plot Threads::Threads plenth_warnings)
target_compile_definitions(plenth-master PRIVATE "PLENTH_VERSION=\"${PROJECT_VERSION}\"")
if(WIN32)
    # mpg123 is linked in: its decoder is made quiet on its way out of mpg123_new
    target_link_options(plenth-master PRIVATE "-Wl,--wrap=mpg123_new")
endif()

add_executable(plenth_render tools/Render.cpp)
plenth_own_sources(tools/Render.cpp)
target_link_libraries(plenth_render PRIVATE plenth_mastering plenth_signals plenth_warnings)

add_executable(plenth-demo-song tools/DemoSong.cpp)
plenth_own_sources(tools/DemoSong.cpp)
target_link_libraries(plenth-demo-song PRIVATE plenth_engine plenth_audio_files plenth_signals plenth_warnings)

if(PLENTH_BENCHMARKS)
    find_package(benchmark REQUIRED)
    # the engine's cost, and what loading a project's block costs the host's message thread
    add_executable(plenth_bench tools/bench/EngineBench.cpp tools/bench/StateBench.cpp source/Processor/StateReader.cpp)
    target_include_directories(plenth_bench PRIVATE source)
    target_link_libraries(plenth_bench PRIVATE plenth_engine plenth_signals benchmark::benchmark PkgConfig::EBUR128 plenth_warnings)
    plenth_own_sources(tools/bench/EngineBench.cpp tools/bench/StateBench.cpp)

    if(PLENTH_PLUGIN)
        # the window's frame budget: the garden and the editor on JUCE's software renderer
        add_executable(plenth_gui_bench tools/bench/GuiBench.cpp)
        target_link_libraries(plenth_gui_bench PRIVATE plenth_plugin_code plenth_signals benchmark::benchmark plenth_warnings)
        plenth_own_sources(tools/bench/GuiBench.cpp)

        # what a host pays for the window: the built VST3 hosted, its editor on the screen, and
        # what it draws there, as the X server's damage reports count it
        find_package(X11 REQUIRED)
        add_executable(plenth_host_bench tools/bench/HostBench.cpp)
        target_compile_definitions(plenth_host_bench PRIVATE "PLENTH_VST3_BUNDLE=\"$<TARGET_FILE_DIR:Plenth_VST3>/../..\"")
        target_link_libraries(plenth_host_bench PRIVATE plenth_juce_gui plenth_engine plenth_signals X11::X11 X11::Xdamage plenth_warnings)
        add_dependencies(plenth_host_bench Plenth_VST3)
        plenth_own_sources(tools/bench/HostBench.cpp)
    endif()

    # how far Water lands from each seed on the generated programmes, both ways of mastering
    add_executable(plenth_landing tools/bench/LandingTable.cpp)
    target_include_directories(plenth_landing PRIVATE source)
    target_link_libraries(plenth_landing PRIVATE plenth_mastering plenth_signals PkgConfig::EBUR128 Threads::Threads plenth_warnings)
    plenth_own_sources(tools/bench/LandingTable.cpp)

    # what the saturation folds back from above the Nyquist frequency, and what it adds to a tone
    add_executable(plenth_aliasing tools/bench/AliasingBench.cpp)
    target_link_libraries(plenth_aliasing PRIVATE plenth_mastering plenth_signals plenth_warnings)
    plenth_own_sources(tools/bench/AliasingBench.cpp)

    # the share of pixels a change to the drawing moved, between two folders of pictures
    add_executable(plenth_picture_diff tools/bench/PictureDiff.cpp)
    target_link_libraries(plenth_picture_diff PRIVATE plenth_juce_graphics plenth_warnings)
    plenth_own_sources(tools/bench/PictureDiff.cpp)
endif()
