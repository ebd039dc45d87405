# Command-line tools and benchmarks: they link plenth_engine alone, the same engine as the plug-in.
add_executable(plenth_render tools/Render.cpp)
plenth_own_sources(tools/Render.cpp)
target_link_libraries(plenth_render PRIVATE plenth_engine plenth_signals plenth_warnings)

find_package(benchmark REQUIRED)
add_executable(plenth_bench tools/bench/EngineBench.cpp)
target_link_libraries(plenth_bench PRIVATE plenth_engine plenth_signals benchmark::benchmark PkgConfig::EBUR128 plenth_warnings)
plenth_own_sources(tools/bench/EngineBench.cpp)
