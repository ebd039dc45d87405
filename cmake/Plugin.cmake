# The plug-in's own code (processor, look, widgets, window and garden) compiled once into a
# static library that the VST3 and the tests both link, and the VST3 itself, copied into the
# user's VST3 folder (~/.vst3 on Linux) after each build.
option(PLENTH_INSTALL_PLUGIN "Copy the built plug-in into the user's VST3 folder" ON)

include(cmake/Assets.cmake)

set(PLENTH_PLUGIN_SOURCES
    source/Processor/Parameters.cpp source/Processor/Parameters.h
    source/Processor/LearnedHandOff.h
    source/Processor/Processor.cpp source/Processor/Processor.h
    source/Processor/SavedState.cpp
    source/Theme.cpp source/Theme.h
    source/Widgets.cpp source/Widgets.h
    source/GardenView/GardenView.cpp source/GardenView/GardenView.h
    source/GardenView/GardenInteraction.cpp
    source/GardenView/GardenPainting.cpp
    source/GardenView/GardenOverlays.cpp
    source/GardenView/GardenPalette.h
    source/Editor/Editor.cpp source/Editor/Editor.h
    source/Editor/EditorPanels.cpp
    source/Editor/EditorLayout.h)
add_library(plenth_plugin_code STATIC ${PLENTH_PLUGIN_SOURCES})
target_link_libraries(plenth_plugin_code PUBLIC plenth_engine plenth_assets plenth_juce_gui PRIVATE plenth_warnings)
set_target_properties(plenth_plugin_code PROPERTIES POSITION_INDEPENDENT_CODE ON)
plenth_own_sources(${PLENTH_PLUGIN_SOURCES})

juce_add_plugin(Plenth
    PRODUCT_NAME "KOV Plenth"
    COMPANY_NAME "Kovarin"
    COMPANY_WEBSITE "https://kovarin.example"
    COMPANY_EMAIL ""
    VERSION ${PROJECT_VERSION}
    PLUGIN_MANUFACTURER_CODE Kovl
    PLUGIN_CODE KoPl
    FORMATS VST3
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS TRUE
    VST3_CATEGORIES Fx Mastering
    COPY_PLUGIN_AFTER_BUILD ${PLENTH_INSTALL_PLUGIN})
target_link_libraries(Plenth
    PUBLIC plenth_plugin_code juce::juce_recommended_config_flags juce::juce_recommended_lto_flags)
