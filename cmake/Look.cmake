# The look that the plug-in's window and the tools' pictures share: the palette and the
# embedded fonts, on JUCE's graphics alone.
include(cmake/Assets.cmake)

set(PLENTH_LOOK_SOURCES source/Theme/Palette.h source/Theme/Fonts.h source/Theme/Fonts.cpp)
add_library(plenth_look STATIC ${PLENTH_LOOK_SOURCES})
target_include_directories(plenth_look PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}/source")
target_link_libraries(plenth_look PUBLIC plenth_assets plenth_juce_graphics PRIVATE plenth_warnings)
set_target_properties(plenth_look PROPERTIES POSITION_INDEPENDENT_CODE ON)
plenth_own_sources(${PLENTH_LOOK_SOURCES})
