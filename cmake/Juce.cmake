# JUCE from Debian's package, each module compiled once into one of two static libraries: the
# engine's (juce_core and juce_audio_basics, no GUI) and the window's (everything the plug-in,
# its tests and the graphical tools need on top). JUCE's sources are kept apart from ours, which
# build with stricter warnings.
find_package(JUCE 7.0.5 CONFIG REQUIRED)

# The JUCE features this product does without (Debian's JUCE has no bundled FLAC or Ogg).
set(PLENTH_JUCE_DEFINITIONS
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_USE_CURL=0
    JUCE_WEB_BROWSER=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0)

# Compiles the named modules' own sources into a static library, with their definitions,
# include paths and system libraries as its usage requirements. The modules they depend on
# must come from a library linked to it (linking JUCE's module targets instead would compile
# every dependency again in each target).
function(plenth_juce_library target)
    add_library(${target} STATIC)
    get_property(all_modules GLOBAL PROPERTY _juce_module_names)
    foreach(module IN LISTS ARGN)
        get_target_property(sources juce::${module} INTERFACE_SOURCES)
        get_target_property(definitions juce::${module} INTERFACE_COMPILE_DEFINITIONS)
        get_target_property(includes juce::${module} INTERFACE_INCLUDE_DIRECTORIES)
        get_target_property(links juce::${module} INTERFACE_LINK_LIBRARIES)
        target_sources(${target} PRIVATE ${sources})
        target_compile_definitions(${target} PUBLIC ${definitions})
        target_include_directories(${target} PUBLIC ${includes})
        foreach(link IN LISTS links)
            string(REGEX REPLACE "^juce::" "" name "${link}")
            if(NOT name IN_LIST all_modules)
                target_link_libraries(${target} PUBLIC ${link})
            endif()
        endforeach()
    endforeach()
    target_compile_definitions(${target} PUBLIC ${PLENTH_JUCE_DEFINITIONS})
    target_link_libraries(${target} PRIVATE juce::juce_recommended_config_flags)
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endfunction()

plenth_juce_library(plenth_juce_basics juce_core juce_audio_basics)

if(PLENTH_PLUGIN OR PLENTH_TOOLS)
    # Pictures and fonts: the plug-in's window and the tools' plots.
    # The tests also run the message loop for a while (runDispatchLoopUntil), which JUCE offers
    # only where modal loops are permitted.
    plenth_juce_library(plenth_juce_graphics juce_events juce_graphics)
    # Debian's JUCE has its own copies of libpng, libjpeg and zlib taken out: on Linux it uses the
    # system's; for Windows they are cross-built from Debian's sources (scripts/build-windows.sh).
    if(WIN32)
        foreach(library png16 jpeg z)
            find_library(PLENTH_WINDOWS_${library} NAMES lib${library}.a REQUIRED)
            target_link_libraries(plenth_juce_graphics PUBLIC ${PLENTH_WINDOWS_${library}})
        endforeach()
        find_path(PLENTH_WINDOWS_INCLUDE png.h REQUIRED)
        target_include_directories(plenth_juce_graphics PUBLIC ${PLENTH_WINDOWS_INCLUDE})
        target_link_libraries(plenth_juce_graphics PUBLIC plenth_juce_basics)
    else()
        target_link_libraries(plenth_juce_graphics PUBLIC plenth_juce_basics juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
    endif()
    target_compile_definitions(plenth_juce_graphics PUBLIC JUCE_MODAL_LOOPS_PERMITTED=1)
endif()

if(PLENTH_PLUGIN)
    plenth_juce_library(plenth_juce_gui
        juce_data_structures juce_gui_basics juce_gui_extra
        juce_audio_formats juce_audio_devices juce_audio_processors)
    target_link_libraries(plenth_juce_gui PUBLIC plenth_juce_graphics)
    # The tests load the built plug-in through JUCE's VST3 hosting; with the hosting compiled in,
    # JUCE's VST3 client takes the SDK from it rather than compiling the SDK a second time.
    target_compile_definitions(plenth_juce_gui PUBLIC JUCE_PLUGINHOST_VST3=1 JUCE_VST3_CAN_REPLACE_VST2=0)
endif()
