# The VST3 plug-in, copied into the user's VST3 folder (~/.vst3 on Linux) after each build.
option(PLENTH_INSTALL_PLUGIN "Copy the built plug-in into the user's VST3 folder" ON)

juce_add_plugin(Plenth
    PRODUCT_NAME "KOV Plenth"
    COMPANY_NAME "Kovarin"
    COMPANY_WEBSITE "https://kovarin.example"
    COMPANY_EMAIL ""
    VERSION 1.0.0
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

# The processor and the window's units; the plug-in test executable compiles them as well.
set(PLENTH_PLUGIN_SOURCES
    source/Processor.cpp source/Processor.h
    source/Theme.cpp source/Theme.h
    source/Widgets.cpp source/Widgets.h)
target_sources(Plenth PRIVATE ${PLENTH_PLUGIN_SOURCES})
plenth_own_sources(${PLENTH_PLUGIN_SOURCES})
target_compile_definitions(Plenth PUBLIC ${PLENTH_JUCE_DEFINITIONS} JUCE_VST3_CAN_REPLACE_VST2=0)
target_link_libraries(Plenth
    PRIVATE plenth_engine plenth_assets juce::juce_audio_utils plenth_warnings
    PUBLIC juce::juce_recommended_config_flags juce::juce_recommended_lto_flags)
