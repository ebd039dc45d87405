// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <clap/clap.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <vector>

/** KOV Plenth as a CLAP plug-in: JUCE 7 has no CLAP client, so this small one drives the same
    processor (createPluginFilter) that the VST3 and the LV2 carry, which knows nothing of it.
    Audio ports (mono or stereo, the input as the output), parameters with the VST3's own
    numbers, the processor's own state block, latency, tail, offline renders, and the window,
    embedded in the host's. */
namespace plenth::clap
{
/** The plug-in's one descriptor: id com.kovarin.plenth. */
const clap_plugin_descriptor_t& descriptor();

class MessageLoop;
class Window;

/** A parameter as the host sees it: JUCE's, under the number the VST3 gives it. */
struct HostParameter
{
    juce::RangedAudioParameter* parameter;
    std::atomic<float>* processorsValue; // where the processor reads it, plain (none for the bypass)
    clap_id id;
    bool isBypass;
};

/** One instance: the processor, and what stands between it and the host. */
class Plugin
{
public:
    explicit Plugin (const clap_host_t* host);
    ~Plugin();

    const clap_plugin_t* clapPlugin() const noexcept { return &plugin; }
    static Plugin& of (const clap_plugin_t* p) noexcept { return *static_cast<Plugin*> (p->plugin_data); }

    // the plug-in's calls, as CLAP names them
    bool init();
    bool activate (double sampleRate, uint32_t minFrames, uint32_t maxFrames);
    void deactivate();
    bool startProcessing();
    void stopProcessing();
    void reset();
    clap_process_status process (const clap_process_t* process) noexcept;
    const void* extension (const char* id) const;
    void onMainThread();

    // parameters (ClapParameters.cpp)
    uint32_t parameterCount() const noexcept { return (uint32_t) parameters.size(); }
    bool parameterInfo (uint32_t index, clap_param_info_t* info) const;
    bool parameterValue (clap_id id, double* value) const;
    bool valueToText (clap_id id, double value, char* text, uint32_t capacity) const;
    bool textToValue (clap_id id, const char* text, double* value) const;
    void flush (const clap_input_events_t* in, const clap_output_events_t* out) noexcept;

    // state, latency, tail, render, ports
    bool save (const clap_ostream_t* stream);
    bool load (const clap_istream_t* stream);
    uint32_t latency() const noexcept;
    void setOffline (bool offline);
    /** One port each way, the main one, of the layout selected. */
    static uint32_t portCount() noexcept { return 1; }
    bool portInfo (uint32_t index, bool isInput, clap_audio_port_info_t* info) const;
    bool selectLayout (clap_id configId);
    int channelCount() const noexcept { return channels; }

    // the window (ClapGui.cpp)
    Window* window() const noexcept { return editorWindow.get(); }
    bool createWindow();
    void destroyWindow();

    // the message loop on the host's main thread (Linux)
    MessageLoop* loop() const noexcept { return messageLoop.get(); }

    const clap_host_t* host;
    /** One of the host's extensions, or none. */
    template <typename Extension>
    const Extension* hostExtension (const char* id) const noexcept
    {
        return static_cast<const Extension*> (host->get_extension (host, id));
    }
    juce::AudioProcessor& processor() const noexcept { return *audioProcessor; }

private:
    struct PlayHead;
    struct ChangesFromTheWindow;

    const HostParameter* parameterWithId (clap_id id) const noexcept;
    bool isOnMainThread() const noexcept;
    /** Takes the host's events for this block: parameter values and the transport. */
    void takeEvent (const clap_event_header_t& event) noexcept;
    /** What the window changed (values and gestures), as events for the host. */
    void sendChanges (const clap_output_events_t* out) noexcept;
    void processRun (float* const* channelData, int numChannels, int start, int length) noexcept;

    clap_plugin_t plugin;
    juce::ScopedJuceInitialiser_GUI juce;
    std::unique_ptr<MessageLoop> messageLoop;
    std::unique_ptr<juce::AudioProcessor> audioProcessor;
    std::unique_ptr<juce::AudioParameterBool> bypass;
    std::vector<HostParameter> parameters;
    std::unique_ptr<PlayHead> playHead;
    std::unique_ptr<ChangesFromTheWindow> changes;
    std::unique_ptr<Window> editorWindow;
    juce::MidiBuffer noMidi;
    int channels = 2;
    std::atomic<bool> isProcessing { false };
    bool isActive = false;
};

} // namespace plenth::clap
