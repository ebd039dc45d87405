# The DSP as a static library, linked by the plug-in, the tests and the tools. It needs only
# juce_core and juce_audio_basics, compiled once into their own library (JUCE's code is kept
# apart from ours, which builds with stricter warnings), so engine tests build without any
# GUI module and run in seconds.
add_library(plenth_juce_basics STATIC)
target_link_libraries(plenth_juce_basics PRIVATE juce::juce_audio_basics juce::juce_recommended_config_flags)
target_include_directories(plenth_juce_basics PUBLIC "${JUCE_MODULES_DIR}")
target_compile_definitions(plenth_juce_basics PUBLIC
    ${PLENTH_JUCE_DEFINITIONS}
    JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
    JUCE_MODULE_AVAILABLE_juce_core=1
    JUCE_MODULE_AVAILABLE_juce_audio_basics=1
    $<IF:$<CONFIG:Debug>,DEBUG=1 _DEBUG=1,NDEBUG=1 _NDEBUG=1>
    $<$<PLATFORM_ID:Linux>:LINUX=1>)
set_target_properties(plenth_juce_basics PROPERTIES POSITION_INDEPENDENT_CODE ON)

add_library(plenth_engine STATIC source/Engine.cpp source/Engine.h)
target_include_directories(plenth_engine PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}/source")
target_link_libraries(plenth_engine PUBLIC plenth_juce_basics PRIVATE plenth_warnings)
set_target_properties(plenth_engine PROPERTIES POSITION_INDEPENDENT_CODE ON)
plenth_own_sources(source/Engine.cpp)
