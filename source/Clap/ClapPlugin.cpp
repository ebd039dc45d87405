// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#include "ClapPlugin.h"
#include "ClapChanges.h"
#include "ClapMessageLoop.h"
#include "ClapWindow.h"
#include "Processor/Processor.h"

#include <clap/ext/thread-check.h>

#include <algorithm>
#include <cstring>

namespace plenth::clap
{
namespace
{
    const juce::AudioChannelSet& layoutOf (int channels)
    {
        static const auto mono = juce::AudioChannelSet::mono(), stereo = juce::AudioChannelSet::stereo();
        return channels == 1 ? mono : stereo;
    }
} // namespace

//==============================================================================
/** The host's transport as JUCE's play head: where in its timeline the block starts, as the
    processor asks to learn a part played again once. None while the host tells none. */
struct Plugin::PlayHead final : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override { return position; }

    void take (const clap_event_transport_t& transport, double sampleRate) noexcept
    {
        PositionInfo info;
        info.setIsPlaying ((transport.flags & CLAP_TRANSPORT_IS_PLAYING) != 0);
        info.setIsRecording ((transport.flags & CLAP_TRANSPORT_IS_RECORDING) != 0);
        info.setIsLooping ((transport.flags & CLAP_TRANSPORT_IS_LOOP_ACTIVE) != 0);
        if ((transport.flags & CLAP_TRANSPORT_HAS_SECONDS_TIMELINE) != 0)
        {
            const double seconds = (double) transport.song_pos_seconds / (double) CLAP_SECTIME_FACTOR;
            info.setTimeInSeconds (seconds);
            info.setTimeInSamples ((int64_t) std::llround (seconds * sampleRate));
        }
        if ((transport.flags & CLAP_TRANSPORT_HAS_BEATS_TIMELINE) != 0)
            info.setPpqPosition ((double) transport.song_pos_beats / (double) CLAP_BEATTIME_FACTOR);
        if ((transport.flags & CLAP_TRANSPORT_HAS_TEMPO) != 0)
            info.setBpm (transport.tempo);
        position = info;
    }

    /** The block goes on: length samples later in the timeline, while it plays. */
    void advance (int length, double sampleRate) noexcept
    {
        if (! position.hasValue() || ! position->getIsPlaying())
            return;
        if (const auto samples = position->getTimeInSamples())
        {
            position->setTimeInSamples (*samples + length);
            position->setTimeInSeconds ((double) (*samples + length) / sampleRate);
        }
    }

    juce::Optional<PositionInfo> position;
};

//==============================================================================
Plugin::Plugin (const clap_host_t* h)
    : host (h)
{
    plugin.desc = &descriptor();
    plugin.plugin_data = this;
    plugin.init = [] (const clap_plugin_t* p)
    { return of (p).init(); };
    plugin.destroy = [] (const clap_plugin_t* p)
    { delete &of (p); };
    plugin.activate = [] (const clap_plugin_t* p, double rate, uint32_t minFrames, uint32_t maxFrames)
    { return of (p).activate (rate, minFrames, maxFrames); };
    plugin.deactivate = [] (const clap_plugin_t* p)
    { of (p).deactivate(); };
    plugin.start_processing = [] (const clap_plugin_t* p)
    { return of (p).startProcessing(); };
    plugin.stop_processing = [] (const clap_plugin_t* p)
    { of (p).stopProcessing(); };
    plugin.reset = [] (const clap_plugin_t* p)
    { of (p).reset(); };
    plugin.process = [] (const clap_plugin_t* p, const clap_process_t* process)
    { return of (p).process (process); };
    plugin.get_extension = [] (const clap_plugin_t* p, const char* id)
    { return of (p).extension (id); };
    plugin.on_main_thread = [] (const clap_plugin_t* p)
    { of (p).onMainThread(); };
}

Plugin::~Plugin()
{
    destroyWindow();
    changes.reset();
    audioProcessor.reset();
    messageLoop.reset();
}

bool Plugin::init()
{
    messageLoop = std::make_unique<MessageLoop> (*this);
    audioProcessor.reset (createPluginFilter());
    playHead = std::make_unique<PlayHead>();
    audioProcessor->setPlayHead (playHead.get());
    selectLayout (2);

    // the host's parameters as the VST3 numbers them: a hash of JUCE's ID with its top bit
    // clear (as JUCE does for Studio One), and the bypass the VST3 client adds, 'byps'
    bypass = std::make_unique<juce::AudioParameterBool> ("byps", "Bypass", false);
    auto& state = dynamic_cast<Processor&> (*audioProcessor).state;
    for (auto* parameter : audioProcessor->getParameters())
        if (auto* withId = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            parameters.push_back ({ withId, state.getRawParameterValue (withId->paramID), (clap_id) withId->paramID.hashCode() & 0x7fffffffu, false });
    parameters.push_back ({ bypass.get(), nullptr, 0x62797073u, true });
    changes = std::make_unique<ChangesFromTheWindow> (*this);
    return true;
}

bool Plugin::selectLayout (clap_id configId)
{
    if (isActive || (configId != 1 && configId != 2))
        return false;
    const auto& set = layoutOf ((int) configId);
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    if (! audioProcessor->setBusesLayout (layout))
        return false;
    channels = (int) configId;
    return true;
}

bool Plugin::activate (double sampleRate, uint32_t, uint32_t maxFrames)
{
    const auto before = latency();
    audioProcessor->setRateAndBufferSizeDetails (sampleRate, (int) maxFrames);
    audioProcessor->prepareToPlay (sampleRate, (int) maxFrames);
    isActive = true;
    // the latency follows the rate: told while the host activates, as it may change only then
    if (latency() != before)
        if (const auto* hostLatency = hostExtension<clap_host_latency_t> (CLAP_EXT_LATENCY))
            hostLatency->changed (host);
    return true;
}

void Plugin::deactivate()
{
    audioProcessor->releaseResources();
    isActive = false;
}

bool Plugin::startProcessing()
{
    isProcessing.store (true);
    return true;
}

void Plugin::stopProcessing() { isProcessing.store (false); }

void Plugin::reset() { audioProcessor->reset(); }

uint32_t Plugin::latency() const noexcept { return (uint32_t) std::max (audioProcessor->getLatencySamples(), 0); }

void Plugin::setOffline (bool offline) { audioProcessor->setNonRealtime (offline); }

bool Plugin::portInfo (uint32_t index, bool isInput, clap_audio_port_info_t* info) const
{
    if (index != 0)
        return false;
    *info = {};
    info->id = isInput ? 0 : 1;
    std::snprintf (info->name, sizeof info->name, "%s", isInput ? "Input" : "Output");
    info->flags = CLAP_AUDIO_PORT_IS_MAIN;
    info->channel_count = (uint32_t) channels;
    info->port_type = channels == 1 ? CLAP_PORT_MONO : CLAP_PORT_STEREO;
    info->in_place_pair = isInput ? 1 : 0;
    return true;
}

//==============================================================================
clap_process_status Plugin::process (const clap_process_t* process) noexcept
{
    if (process->audio_outputs_count < 1 || process->audio_inputs_count < 1)
        return CLAP_PROCESS_ERROR;
    const int frames = (int) process->frames_count;
    const int used = std::min ({ channels, (int) process->audio_outputs[0].channel_count, (int) process->audio_inputs[0].channel_count });
    float* const* out = process->audio_outputs[0].data32;
    float* const* in = process->audio_inputs[0].data32;
    for (int ch = 0; ch < used; ++ch)
        if (out[ch] != in[ch])
            std::memcpy (out[ch], in[ch], sizeof (float) * (size_t) frames);

    const double rate = audioProcessor->getSampleRate();
    if (process->transport != nullptr)
        playHead->take (*process->transport, rate);
    else
        playHead->position = {};

    // the block in runs between the host's events, each event in force from its sample on
    const auto* events = process->in_events;
    const uint32_t count = events != nullptr ? events->size (events) : 0;
    uint32_t next = 0;
    for (int start = 0; start < frames;)
    {
        for (; next < count; ++next)
        {
            const auto* event = events->get (events, next);
            if ((int) event->time > start)
                break;
            takeEvent (*event);
        }
        const int end = next < count ? std::min (frames, (int) events->get (events, next)->time) : frames;
        processRun (out, used, start, end - start);
        playHead->advance (end - start, rate);
        start = end;
    }
    for (; next < count; ++next)
        takeEvent (*events->get (events, next));
    sendChanges (process->out_events);
    return CLAP_PROCESS_CONTINUE;
}

void Plugin::processRun (float* const* channelData, int numChannels, int start, int length) noexcept
{
    if (length <= 0)
        return;
    juce::AudioBuffer<float> run (channelData, numChannels, start, length);
    if (bypass->get())
        audioProcessor->processBlockBypassed (run, noMidi);
    else
        audioProcessor->processBlock (run, noMidi);
}

void Plugin::takeEvent (const clap_event_header_t& event) noexcept
{
    if (event.space_id != CLAP_CORE_EVENT_SPACE_ID)
        return;
    if (event.type == CLAP_EVENT_TRANSPORT)
        playHead->take (reinterpret_cast<const clap_event_transport_t&> (event), audioProcessor->getSampleRate());
    else if (event.type == CLAP_EVENT_PARAM_VALUE)
    {
        const auto& change = reinterpret_cast<const clap_event_param_value_t&> (event);
        if (const auto* p = parameterWithId (change.param_id))
            changes->takeFromTheHost ((size_t) (p - parameters.data()), change.value);
    }
}

bool Plugin::isOnMainThread() const noexcept
{
    // the host knows; without its thread check, an inactive plug-in is flushed on the main thread
    if (const auto* check = hostExtension<clap_host_thread_check_t> (CLAP_EXT_THREAD_CHECK))
        return check->is_main_thread (host);
    return ! isActive;
}

void Plugin::onMainThread()
{
    if (changes != nullptr)
        changes->tellListeners();
    if (messageLoop != nullptr)
        messageLoop->dispatchPending();
}

} // namespace plenth::clap
