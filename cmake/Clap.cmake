# The CLAP: a client of our own (source/Clap) around the same processor the VST3 and LV2 carry,
# built where scripts/clap-headers.sh found CLAP's headers in Debian's Qtractor source package.
# One file, KOV Plenth.clap, exporting clap_entry alone; copied into ~/.clap with the others.
set(PLENTH_CLAP_INCLUDE "" CACHE PATH "The folder holding clap/clap.h (scripts/clap-headers.sh); empty: no CLAP")
if(NOT PLENTH_CLAP_INCLUDE OR NOT EXISTS "${PLENTH_CLAP_INCLUDE}/clap/clap.h")
    message(STATUS "No CLAP headers (PLENTH_CLAP_INCLUDE): the CLAP is not built")
    return()
endif()

set(PLENTH_CLAP_SOURCES
    source/Clap/ClapEntry.cpp
    source/Clap/ClapPlugin.cpp source/Clap/ClapPlugin.h source/Clap/ClapChanges.h
    source/Clap/ClapParameters.cpp source/Clap/ClapState.cpp
    source/Clap/ClapExtensions.cpp
    source/Clap/ClapGui.cpp source/Clap/ClapWindow.h
    source/Clap/ClapMessageLoop.cpp source/Clap/ClapMessageLoop.h)
# the client's code once, for the file and for the tests that drive it from inside
add_library(plenth_clap_code OBJECT ${PLENTH_CLAP_SOURCES})
plenth_own_sources(${PLENTH_CLAP_SOURCES})
target_include_directories(plenth_clap_code SYSTEM PUBLIC "${PLENTH_CLAP_INCLUDE}")
target_include_directories(plenth_clap_code PUBLIC source)
target_link_libraries(plenth_clap_code PUBLIC plenth_plugin_code PRIVATE plenth_warnings)
target_compile_definitions(plenth_clap_code PRIVATE "PLENTH_VERSION=\"${PROJECT_VERSION}\"")
# only clap_entry leaves the file: no symbol of ours or of JUCE's meets another plug-in's
set_target_properties(plenth_clap_code PROPERTIES POSITION_INDEPENDENT_CODE ON CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)

add_library(Plenth_CLAP MODULE)
target_link_libraries(Plenth_CLAP PRIVATE plenth_clap_code)
set(plenth_clap_folder "${CMAKE_BINARY_DIR}/Plenth_artefacts/$<CONFIG>/CLAP")
set_target_properties(Plenth_CLAP PROPERTIES
    PREFIX "" SUFFIX ".clap" OUTPUT_NAME "${PLENTH_PRODUCT_NAME}"
    LIBRARY_OUTPUT_DIRECTORY "${plenth_clap_folder}" RUNTIME_OUTPUT_DIRECTORY "${plenth_clap_folder}")
target_link_options(Plenth_CLAP PRIVATE "-Wl,--exclude-libs,ALL" "$<$<NOT:$<PLATFORM_ID:Windows>>:-Wl,--no-undefined>")
plenth_version_resource(Plenth_CLAP CLAP)
set(PLENTH_CLAP_FILE "${plenth_clap_folder}/${PLENTH_PRODUCT_NAME}.clap")
if(PLENTH_INSTALL_PLUGIN AND NOT WIN32)
    add_custom_command(TARGET Plenth_CLAP POST_BUILD
        COMMAND ${CMAKE_COMMAND} -E make_directory "$ENV{HOME}/.clap"
        COMMAND ${CMAKE_COMMAND} -E copy "$<TARGET_FILE:Plenth_CLAP>" "$ENV{HOME}/.clap/"
        VERBATIM)
endif()
