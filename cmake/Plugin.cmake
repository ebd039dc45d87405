# The plug-in's own code (processor, look, widgets, window and garden) compiled once into a
# static library that the plug-ins and the tests all link, and the plug-ins themselves: a VST3
# and an LV2, copied into the user's folders (~/.vst3 and ~/.lv2 on Linux) after each build,
# each with the licences of what it carries.
option(PLENTH_INSTALL_PLUGIN "Copy the built plug-ins into the user's VST3 and LV2 folders" ON)

set(PLENTH_PLUGIN_SOURCES
    source/Processor/Parameters.cpp source/Processor/Parameters.h
    source/Processor/LearnedHandOff.h
    source/Processor/Processor.cpp source/Processor/Processor.h
    source/Processor/PlayedTimeline.cpp source/Processor/PlayedTimeline.h
    source/Processor/SavedState.cpp
    source/Processor/StateReader.cpp source/Processor/StateReader.h
    source/Processor/WindowSize.cpp source/Processor/WindowSize.h
    source/Theme.cpp source/Theme.h
    source/Theme/CachedPicture.h
    source/Theme/ScreenContext.cpp source/Theme/ScreenContext.h
    source/Widgets.cpp source/Widgets.h
    source/GardenView/GardenModel.cpp source/GardenView/GardenModel.h
    source/GardenView/GardenCan.cpp
    source/GardenView/GardenParameters.h
    source/GardenView/GardenView.cpp source/GardenView/GardenView.h
    source/GardenView/GardenRepaints.cpp source/GardenView/GardenRepaints.h
    source/GardenView/GardenScene.cpp source/GardenView/GardenScene.h
    source/GardenView/GardenSceneLayers.cpp
    source/GardenView/PixelPainter.cpp source/GardenView/PixelPainter.h source/GardenView/PixelLaying.h
    source/GardenView/PixelEllipses.cpp source/GardenView/PixelStrokes.cpp source/GardenView/PixelFills.cpp
    source/GardenView/GardenSceneOverlays.cpp
    source/GardenView/GardenPalette.h
    source/GardenView/GardenSky.h
    source/Editor/Editor.cpp source/Editor/Editor.h
    source/Editor/EditorPanels.cpp
    source/Editor/EditorLayout.h)
add_library(plenth_plugin_code STATIC ${PLENTH_PLUGIN_SOURCES})
target_link_libraries(plenth_plugin_code PUBLIC plenth_engine plenth_look plenth_juce_gui PRIVATE plenth_warnings)
set_target_properties(plenth_plugin_code PROPERTIES POSITION_INDEPENDENT_CODE ON)
# The garden's pixel painter runs its per-pixel loops four pixels at a time; a square root
# that may set errno would keep them one at a time. Its roots are never of negative numbers.
set_source_files_properties(source/GardenView/PixelPainter.cpp source/GardenView/PixelEllipses.cpp source/GardenView/PixelStrokes.cpp
                            source/GardenView/PixelFills.cpp PROPERTIES COMPILE_OPTIONS "-fno-math-errno;-ffinite-math-only;-fno-signed-zeros;-fno-trapping-math")
plenth_own_sources(${PLENTH_PLUGIN_SOURCES})

set(PLENTH_PRODUCT_NAME "KOV Plenth")
set(PLENTH_COMPANY_NAME "Kovarin")
set(PLENTH_LV2_URI "https://kovarin.example/plugins/plenth")
# Windows gets the VST3 alone: its hosts take VST3, and JUCE's LV2 build step runs the plug-in.
if(WIN32)
    set(plenth_formats VST3)
else()
    set(plenth_formats VST3 LV2)
endif()
juce_add_plugin(Plenth
    PRODUCT_NAME "${PLENTH_PRODUCT_NAME}"
    COMPANY_NAME "${PLENTH_COMPANY_NAME}"
    COMPANY_WEBSITE "https://kovarin.example"
    COMPANY_EMAIL "plugins@kovarin.example"
    VERSION ${PROJECT_VERSION}
    PLUGIN_MANUFACTURER_CODE Kovl
    PLUGIN_CODE KoPl
    FORMATS ${plenth_formats}
    LV2URI "${PLENTH_LV2_URI}"
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS TRUE
    VST3_CATEGORIES Fx Mastering)
target_link_libraries(Plenth
    PUBLIC plenth_plugin_code juce::juce_recommended_config_flags juce::juce_recommended_lto_flags)
# GCC's link-time optimisation on every core (what it does is the same in any number of jobs;
# without make, which runs the jobs, or with JUCE's plain -flto alone, GCC warns that it works
# serially)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_link_options(Plenth PUBLIC $<$<CONFIG:Release>:-flto=auto>)
endif()
# Debian's JUCE defaults the LV2 URI to the product name (a relative IRI with a space, which
# LV2 hosts refuse) before JUCE's own definition is read, and warns in every format's wrapper
# that it did, so it is given to all of them on the command line.
target_compile_definitions(Plenth PUBLIC "JucePlugin_LV2URI=\"${PLENTH_LV2_URI}\"")
# What Explorer shows of a Windows plug-in's DLL: name, vendor, format and version.
function(plenth_version_resource target format)
    if(NOT WIN32)
        return()
    endif()
    enable_language(RC)
    string(REPLACE "." "," PLENTH_VERSION_COMMAS "${PROJECT_VERSION}")
    set(PLENTH_FORMAT ${format})
    string(TOLOWER ${format} PLENTH_FORMAT_SUFFIX)
    configure_file(cmake/windows/Version.rc.in "${CMAKE_CURRENT_BINARY_DIR}/Version-${format}.rc" @ONLY)
    target_sources(${target} PRIVATE "${CMAKE_CURRENT_BINARY_DIR}/Version-${format}.rc")
endfunction()
plenth_version_resource(Plenth_VST3 VST3)

# The fonts' licence and the notice of third-party parts travel inside each bundle; they are
# put there before the bundles are copied to the user's folders.
set(plenth_licence_files
    "${CMAKE_CURRENT_SOURCE_DIR}/THIRD-PARTY-NOTICES.md"
    "${CMAKE_CURRENT_SOURCE_DIR}/LICENSES/OFL-Inter.txt"
    "${CMAKE_CURRENT_SOURCE_DIR}/LICENSES/OFL-SpaceGrotesk.txt")
foreach(bundle IN ITEMS "VST3/KOV Plenth.vst3/Contents/Resources" "LV2/KOV Plenth.lv2")
    string(REGEX MATCH "^[A-Z0-9]+" format "${bundle}")
    if(NOT TARGET Plenth_${format})
        continue()
    endif()
    add_custom_command(TARGET Plenth_${format} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_CURRENT_BINARY_DIR}/Plenth_artefacts/$<CONFIG>/${bundle}"
        COMMAND ${CMAKE_COMMAND} -E copy ${plenth_licence_files} "${CMAKE_CURRENT_BINARY_DIR}/Plenth_artefacts/$<CONFIG>/${bundle}"
        VERBATIM)
endforeach()
if(PLENTH_INSTALL_PLUGIN)
    juce_enable_copy_plugin_step(Plenth)
endif()
