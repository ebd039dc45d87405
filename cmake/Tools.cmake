# Command-line tools and benchmarks: they link plenth_engine alone, the same engine as the plug-in.
add_executable(plenth_render tools/Render.cpp)
plenth_own_sources(tools/Render.cpp)
target_link_libraries(plenth_render PRIVATE plenth_engine plenth_signals plenth_warnings)

find_package(benchmark REQUIRED)
add_executable(plenth_bench tools/bench/EngineBench.cpp)
target_link_libraries(plenth_bench PRIVATE plenth_engine plenth_signals benchmark::benchmark PkgConfig::EBUR128 plenth_warnings)
plenth_own_sources(tools/bench/EngineBench.cpp)

if(PLENTH_PLUGIN)
    # the window's frame budget: the garden and the editor on JUCE's software renderer
    add_executable(plenth_gui_bench tools/bench/GuiBench.cpp)
    target_link_libraries(plenth_gui_bench PRIVATE plenth_plugin_code benchmark::benchmark plenth_warnings)
    plenth_own_sources(tools/bench/GuiBench.cpp)
endif()
