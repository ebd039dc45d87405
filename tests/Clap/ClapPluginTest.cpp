// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
//
// The built CLAP as a host meets it, through the tests' own CLAP host, and beside it the built
// VST3 through JUCE's VST3 hosting: what one does, the other must, sample for sample and byte
// for byte. Runs on Linux and, for the Windows files, under Wine.
#include "ClapTesting.h"
#include "Engine/Controls.h"
#include "Engine/DelayLine.h"
#include "support/HostedPlugin.h"
#include "support/SyntheticSong.h"

#ifdef _WIN32
    #include "Windows/ImportCounter.h"
#else
    #include "support/RealtimeGuard.h"
#endif

#include <cstring>

using namespace plenth;
using namespace plenth::test;
using namespace plenth::test::clap;

namespace
{
constexpr double rate = 48000.0;

const juce::AudioBuffer<float>& demoSong()
{
    static const auto song = syntheticSong (rate, 30.0);
    return song;
}

/** The VST3's component state: our block and what JUCE's client puts behind it. */
std::vector<uint8_t> componentStateOf (juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock block, component;
    instance.getStateInformation (block);
    if (const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize()))
        if (const auto* child = xml->getChildByName ("IComponent"))
            component.fromBase64Encoding (child->getAllSubText());
    const auto* bytes = static_cast<const uint8_t*> (component.getData());
    return { bytes, bytes + component.getSize() };
}

/** A component state handed to the VST3 as JUCE's host keeps it in a project. */
void loadComponentState (juce::AudioPluginInstance& instance, const std::vector<uint8_t>& state)
{
    juce::XmlElement xml ("VST3PluginState");
    xml.createNewChildElement ("IComponent")->addTextElement (juce::MemoryBlock (state.data(), state.size()).toBase64Encoding());
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (xml, block);
    instance.setStateInformation (block.getData(), (int) block.getSize());
}

juce::AudioProcessorParameter* vst3Parameter (juce::AudioPluginInstance& instance, const char* name)
{
    for (auto* p : instance.getParameters())
        if (p->getName (64) == name)
            return p;
    return nullptr;
}

/** Plays the song into the hosted VST3 from start seconds, as clapHost.processAll does, with
    the transport telling where. */
void playVst3 (juce::AudioPluginInstance& instance, juce::AudioBuffer<float>& audio, std::int64_t startSample)
{
    PlayingTransport transport;
    transport.timeInSamples = startSample;
    instance.setPlayHead (&transport);
    juce::MidiBuffer midi;
    forEachBlock (audio, 512, [&] (auto& block)
                  {
                      instance.processBlock (block, midi);
                      transport.timeInSamples += block.getNumSamples(); });
    instance.setPlayHead (nullptr);
}

/** Whether the two are the same sample for sample; where they first differ if not. */
::testing::AssertionResult sameSamples (const juce::AudioBuffer<float>& a, const std::vector<std::vector<float>>& b)
{
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            if (std::memcmp (a.getReadPointer (ch) + i, &b[(size_t) ch][(size_t) i], sizeof (float)) != 0)
                return ::testing::AssertionFailure() << "channel " << ch << ", sample " << i << " of " << a.getNumSamples() << ": "
                                                     << a.getSample (ch, i) << " and " << b[(size_t) ch][(size_t) i];
    return ::testing::AssertionSuccess();
}

/** Counts what the thread asks that an audio thread must not: heap memory, and locks or waits. */
struct AudioThreadWatch
{
#ifdef _WIN32
    static bool start()
    {
        return ImportCounter::watch (L"KOV Plenth.clap");
    }
    ImportCounter counter;
    std::int64_t allocations() const { return counter.allocations(); }
    std::int64_t waits() const { return counter.waits(); }
#else
    static bool start()
    {
        return true;
    }
    RealtimeGuard guard;
    std::int64_t allocations() const { return guard.allocations(); }
    std::int64_t waits() const { return guard.locks(); }
#endif
};
} // namespace

TEST (ClapPlugin, OneDescriptorWithMonoAndStereoPorts)
{
    const auto& file = theClapFile();
    ASSERT_TRUE (file.error().empty()) << builtClapFile() << ": " << file.error();
    const auto* factory = file.factory();
    ASSERT_EQ (factory->get_plugin_count (factory), 1u);
    const auto* d = factory->get_plugin_descriptor (factory, 0);
    EXPECT_STREQ (d->id, pluginId);
    EXPECT_STREQ (d->name, "KOV Plenth");
    EXPECT_STREQ (d->vendor, "Kovarin");
    EXPECT_STREQ (d->version, PLENTH_VERSION);
    std::vector<std::string> features;
    for (auto* f = d->features; *f != nullptr; ++f)
        features.emplace_back (*f);
    EXPECT_EQ (features, (std::vector<std::string> { CLAP_PLUGIN_FEATURE_AUDIO_EFFECT, CLAP_PLUGIN_FEATURE_MASTERING, CLAP_PLUGIN_FEATURE_MONO, CLAP_PLUGIN_FEATURE_STEREO }));
    EXPECT_EQ (factory->create_plugin (factory, nullptr, pluginId), nullptr) << "no host, no plug-in";

    ClapHost host (file, pluginId);
    ASSERT_NE (host.plugin(), nullptr);
    EXPECT_EQ (ClapHost (file, "com.kovarin.other").plugin(), nullptr);
    const auto* ports = host.extension<clap_plugin_audio_ports_t> (CLAP_EXT_AUDIO_PORTS);
    const auto* configs = host.extension<clap_plugin_audio_ports_config_t> (CLAP_EXT_AUDIO_PORTS_CONFIG);
    ASSERT_NE (ports, nullptr);
    ASSERT_NE (configs, nullptr);
    ASSERT_EQ (configs->count (host.plugin()), 2u);
    for (const uint32_t channels : { 1u, 2u, 2u })
    {
        SCOPED_TRACE (channels);
        ASSERT_TRUE (configs->select (host.plugin(), channels));
        for (const bool isInput : { true, false })
        {
            ASSERT_EQ (ports->count (host.plugin(), isInput), 1u);
            clap_audio_port_info_t info {};
            ASSERT_TRUE (ports->get (host.plugin(), 0, isInput, &info));
            EXPECT_EQ (info.channel_count, channels);
            EXPECT_STREQ (info.port_type, channels == 1 ? CLAP_PORT_MONO : CLAP_PORT_STEREO);
            EXPECT_TRUE ((info.flags & CLAP_AUDIO_PORT_IS_MAIN) != 0);
        }
    }
    EXPECT_FALSE (configs->select (host.plugin(), 6)) << "5.1 is no layout of ours";
    host.activate (rate, 512);
    EXPECT_FALSE (configs->select (host.plugin(), 1)) << "the layout changes only while inactive";

    // a mono block is mastered in its one channel
    host.deactivate();
    ASSERT_TRUE (configs->select (host.plugin(), 1));
    setValues (host, { { "Water", 100.0 } });
    host.activate (rate, 512);
    auto mono = channelsOf (sine (1, 2.0, rate, 440.0, 0.1));
    const auto before = mono;
    host.processAll (mono, 512);
    EXPECT_NE (mono, before);
}

TEST (ClapPlugin, TheVst3sParametersUnderTheirNumbersRangesAndTexts)
{
    ClapHost host (theClapFile(), pluginId);
    ASSERT_NE (host.plugin(), nullptr);
    auto vst3 = loadBuiltPlugin();
    ASSERT_NE (vst3, nullptr);
    const auto* params = host.extension<clap_plugin_params_t> (CLAP_EXT_PARAMS);
    ASSERT_NE (params, nullptr);
    const auto& hosted = vst3->getParameters();
    ASSERT_EQ (params->count (host.plugin()), (uint32_t) hosted.size()) << "the controls and the bypass";

    for (uint32_t i = 0; i < params->count (host.plugin()); ++i)
    {
        clap_param_info_t info {};
        ASSERT_TRUE (params->get_info (host.plugin(), i, &info));
        SCOPED_TRACE (info.name);
        auto* theVst3s = dynamic_cast<juce::HostedAudioProcessorParameter*> (hosted[(int) i]);
        ASSERT_NE (theVst3s, nullptr);
        EXPECT_EQ (std::to_string (info.id), theVst3s->getParameterID().toStdString()) << "the number a project keeps";
        EXPECT_EQ (info.name, theVst3s->getName (64).toStdString());

        const bool isBypass = (info.flags & CLAP_PARAM_IS_BYPASS) != 0;
        EXPECT_EQ (isBypass, theVst3s == vst3->getBypassParameter());
        const Control* control = nullptr;
        for (const auto* c : controls::all)
            if (info.name == std::string (c->name))
                control = c;
        ASSERT_TRUE (control != nullptr || isBypass);
        const Control bypass { "byps", "Bypass", 0.0, 1.0, 0.0, 1.0, "", "", "" };
        const auto& c = control != nullptr ? *control : bypass;
        EXPECT_EQ (info.min_value, c.low);
        EXPECT_EQ (info.max_value, c.high);
        EXPECT_EQ (info.default_value, c.defaultValue);
        EXPECT_EQ ((info.flags & CLAP_PARAM_IS_AUTOMATABLE) != 0, &c != &controls::match) << "Match is never automated";
        EXPECT_EQ ((info.flags & CLAP_PARAM_IS_STEPPED) != 0, c.step == 1.0);

        // texts both ways, at every step of a switch or choice and across a knob's range, as
        // the VST3 writes and reads them
        const int points = c.step == 1.0 ? (int) (c.high - c.low) + 1 : 27;
        for (int k = 0; k < points; ++k)
        {
            const double value = c.low + std::round ((c.high - c.low) * k / (points - 1)); // whole numbers, as the texts show them
            char text[CLAP_NAME_SIZE] {};
            ASSERT_TRUE (params->value_to_text (host.plugin(), info.id, value, text, sizeof text));
            double back = -1e9;
            ASSERT_TRUE (params->text_to_value (host.plugin(), info.id, text, &back));
            EXPECT_NEAR (back, value, 1e-3) << text;
            const float normalised = theVst3s->getValueForText (text);
            EXPECT_EQ (theVst3s->getText (normalised, 64).toStdString(), text);
        }
        char shortText[4] {};
        EXPECT_TRUE (params->value_to_text (host.plugin(), info.id, c.high, shortText, sizeof shortText));
        EXPECT_LT (std::strlen (shortText), sizeof shortText) << "a short buffer gets a text cut short, ended";
    }
    double value = 0.0;
    EXPECT_FALSE (params->get_value (host.plugin(), 12345, &value)) << "no such parameter";
}

TEST (ClapPlugin, MastersTheDemoSongAsTheVst3DoesWithTheLatencyItReports)
{
    const auto& song = demoSong();
    for (const int seed : { 0, 2 })
    {
        SCOPED_TRACE (seed);
        const auto throughTheVst3 = hostedMaster (song, seed);
        const auto throughTheClap = clapMaster (song, seed);
        ASSERT_EQ (throughTheClap.getNumSamples(), song.getNumSamples());
        std::vector<std::vector<float>> clapSamples;
        for (int ch = 0; ch < 2; ++ch)
            clapSamples.emplace_back (throughTheClap.getReadPointer (ch), throughTheClap.getReadPointer (ch) + song.getNumSamples());
        EXPECT_TRUE (sameSamples (throughTheVst3, clapSamples)) << "sample for sample";
        EXPECT_GT (integratedLoudness (throughTheClap, rate), integratedLoudness (song, rate) + 3.0) << "and mastered";
    }

    // The delay at Water 0 %, where the track comes out as it went in: where an impulse lands
    // is the latency, which the plug-in reports at each rate, telling the host when it changes.
    ClapHost host (theClapFile(), pluginId);
    ASSERT_NE (host.plugin(), nullptr);
    const auto* latency = host.extension<clap_plugin_latency_t> (CLAP_EXT_LATENCY);
    uint32_t reported = latency->get (host.plugin());
    for (const double r : { 48000.0, 44100.0, 96000.0, 96000.0 })
    {
        SCOPED_TRACE (r);
        const int changesBefore = host.record.latencyChanges;
        ASSERT_TRUE (host.activate (r, 512));
        EXPECT_EQ (host.record.latencyChanges, changesBefore + (latency->get (host.plugin()) != reported ? 1 : 0)) << "told of each change, once";
        reported = latency->get (host.plugin());
        std::vector<std::vector<float>> impulse (2, std::vector<float> (4096, 0.0f));
        impulse[0][100] = impulse[1][100] = 0.5f;
        host.processAll (impulse, 256, -1.0);
        const auto peak = std::max_element (impulse[0].begin(), impulse[0].end(), [] (float a, float b)
                                            { return std::abs (a) < std::abs (b); });
        EXPECT_EQ ((int) (peak - impulse[0].begin()) - 100, (int) latency->get (host.plugin()));
        EXPECT_EQ ((int) latency->get (host.plugin()), latencySamples (r));
        host.deactivate();
    }
    EXPECT_GE (host.record.latencyChanges, 2);
    const auto* tail = host.extension<clap_plugin_tail_t> (CLAP_EXT_TAIL);
    ASSERT_NE (tail, nullptr);
    EXPECT_EQ (tail->get (host.plugin()), 0u);
    EXPECT_TRUE (host.record.wrongThreadCalls.empty());
}

TEST (ClapPlugin, AStateMovesBetweenTheClapAndTheVst3WithWhatWasLearned)
{
    const auto& song = demoSong();
    juce::AudioBuffer<float> part (2, (int) (12 * rate));
    for (int ch = 0; ch < 2; ++ch)
        part.copyFrom (ch, 0, song, ch, 0, part.getNumSamples());

    // learned through the CLAP, loaded into the VST3
    ClapHost clap (theClapFile(), pluginId);
    ASSERT_NE (clap.plugin(), nullptr);
    setValues (clap, { { "Water", 87.3 }, { "Seed", 1.0 }, { "Sun", -35.0 }, { "Bypass", 1.0 } });
    clap.activate (rate, 512);
    auto audio = channelsOf (part);
    clap.processAll (audio, 512);
    const auto clapState = clap.saveState();
    ASSERT_FALSE (clapState.empty());
    const auto learned = attributeOfClapState (clapState, "learnedIn");
    ASSERT_LT (learned.getDoubleValue(), -15.0) << "the CLAP learned the part";

    auto vst3 = loadBuiltPlugin();
    ASSERT_NE (vst3, nullptr);
    loadComponentState (*vst3, clapState);
    EXPECT_EQ (componentStateOf (*vst3), clapState) << "the VST3 keeps the very block the CLAP saved";
    for (const auto* name : { "Water", "Seed", "Sun", "Bypass" })
        EXPECT_EQ (vst3Parameter (*vst3, name)->getCurrentValueAsText().toStdString(),
                   [&]
                   { char t[64] {}; clap.extension<clap_plugin_params_t> (CLAP_EXT_PARAMS)->value_to_text (clap.plugin(), parameterId (clap, name), valueOf (clap, name), t, sizeof t); return std::string (t); }())
            << name;
    EXPECT_EQ (attributeOfSavedState (*vst3, "learnedIn"), learned);
    EXPECT_EQ (attributeOfSavedState (*vst3, "learnedSeconds"), attributeOfClapState (clapState, "learnedSeconds"));

    // learned further through the VST3, back into a new CLAP
    vst3Parameter (*vst3, "Bypass")->setValueNotifyingHost (0.0f);
    vst3Parameter (*vst3, "Water")->setValueNotifyingHost (0.5f);
    vst3->prepareToPlay (rate, 512);
    playVst3 (*vst3, part, 0);
    juce::AudioBuffer<float> later (2, (int) (6 * rate));
    for (int ch = 0; ch < 2; ++ch)
        later.copyFrom (ch, 0, song, ch, part.getNumSamples(), later.getNumSamples());
    playVst3 (*vst3, later, part.getNumSamples());
    const auto vst3State = componentStateOf (*vst3);
    ASSERT_NE (attributeOfClapState (vst3State, "learnedSeconds"), attributeOfClapState (clapState, "learnedSeconds")) << "the VST3 learned more";

    ClapHost second (theClapFile(), pluginId);
    ASSERT_NE (second.plugin(), nullptr);
    ASSERT_TRUE (second.loadState (vst3State));
    EXPECT_EQ (second.saveState(), vst3State);
    EXPECT_EQ (valueOf (second, "Water"), 65.0);
    EXPECT_EQ (valueOf (second, "Bypass"), 0.0);
    EXPECT_EQ (second.record.valueRescans, 1) << "the host is told to read the values again";
    EXPECT_TRUE (second.sent.events.empty()) << "a load is no edit of the user's";

    // a block of the processor's alone (an earlier version's), and damaged ones
    const std::string asText (vst3State.begin(), vst3State.end());
    const auto processorsEnd = asText.find ("JUCEPrivateData") - 8;
    ASSERT_TRUE (second.loadState (std::vector<uint8_t> (vst3State.begin(), vst3State.begin() + (long) processorsEnd)));
    EXPECT_EQ (attributeOfClapState (second.saveState(), "learnedSeconds"), attributeOfClapState (vst3State, "learnedSeconds"));
    std::vector<uint8_t> damaged (vst3State);
    std::fill (damaged.end() - 30, damaged.end() - 16, (uint8_t) 0xff); // a trailer's length of no sense
    EXPECT_TRUE (second.loadState (damaged));
    EXPECT_EQ (attributeOfClapState (second.saveState(), "learnedSeconds"), attributeOfClapState (vst3State, "learnedSeconds"));
    EXPECT_TRUE (second.loadState ({}));
    EXPECT_EQ (attributeOfClapState (second.saveState(), "learnedSeconds"), attributeOfClapState (vst3State, "learnedSeconds"))
        << "nothing to read leaves the plug-in as it was";
}

TEST (ClapPlugin, AnOfflineRenderIgnoresMatchAndAPartPlayedAgainIsLearnedOnce)
{
    const auto& song = demoSong();
    juce::AudioBuffer<float> part (2, (int) (10 * rate));
    for (int ch = 0; ch < 2; ++ch)
        part.copyFrom (ch, 0, song, ch, 0, part.getNumSamples());

    // rendered offline with Match on, and again with it off
    const auto render = [&] (bool offline, double match)
    {
        ClapHost host (theClapFile(), pluginId);
        EXPECT_NE (host.plugin(), nullptr);
        const auto* renderExtension = host.extension<clap_plugin_render_t> (CLAP_EXT_RENDER);
        EXPECT_FALSE (renderExtension->has_hard_realtime_requirement (host.plugin()));
        EXPECT_TRUE (renderExtension->set (host.plugin(), offline ? CLAP_RENDER_OFFLINE : CLAP_RENDER_REALTIME));
        setValues (host, { { "Water", 100.0 }, { "Match", match } });
        host.activate (rate, 512);
        auto audio = channelsOf (part);
        host.processAll (audio, 512);
        host.processAll (audio, 512); // the master heard after it was learned, where Match works
        return audio;
    };
    const auto withoutMatch = render (true, 0.0);
    EXPECT_EQ (render (true, 1.0), withoutMatch) << "offline, Match does nothing";
    EXPECT_NE (render (false, 1.0), withoutMatch) << "in real time it turns the master down to the input's loudness";

    // Played to 10 s, the transport jumps back to the start and plays it again, louder: a part
    // heard before teaches nothing (what was learned stays), and each play is the VST3's own,
    // sample for sample, the hold over a part heard for the first time included.
    ClapHost clap (theClapFile(), pluginId);
    ASSERT_NE (clap.plugin(), nullptr);
    setValues (clap, { { "Water", 100.0 } });
    clap.activate (rate, 512);
    auto vst3 = loadBuiltPlugin();
    ASSERT_NE (vst3, nullptr);
    vst3->getParameters()[0]->setValueNotifyingHost ((float) (controls::waterAtTheSeed / controls::water.high));
    vst3->prepareToPlay (rate, 512);
    std::vector<double> learnedIn;
    for (const float gain : { 1.0f, 4.0f })
    {
        juce::AudioBuffer<float> vst3Audio;
        vst3Audio.makeCopyOf (part);
        vst3Audio.applyGain (gain);
        auto clapAudio = channelsOf (vst3Audio);
        clap.processAll (clapAudio, 512, 0.0);
        playVst3 (*vst3, vst3Audio, 0);
        EXPECT_TRUE (sameSamples (vst3Audio, clapAudio)) << "played " << gain << " times as loud";
        learnedIn.push_back (attributeOfClapState (clap.saveState(), "learnedIn").getDoubleValue());
    }
    ASSERT_GT (learnedIn[0], -40.0);
    EXPECT_EQ (learnedIn[1], learnedIn[0]) << "heard again, learned once";

    // a host that tells no position: every block is new, and learned
    juce::AudioBuffer<float> louder;
    louder.makeCopyOf (part);
    louder.applyGain (4.0f);
    auto again = channelsOf (louder);
    clap.processAll (again, 512, -1.0);
    EXPECT_GT (attributeOfClapState (clap.saveState(), "learnedIn").getDoubleValue(), learnedIn[0] + 3.0);
}

TEST (ClapPlugin, ProcessNeitherAllocatesNorLocks)
{
    ASSERT_TRUE (theClapFile().error().empty());
    ASSERT_TRUE (AudioThreadWatch::start());
    ClapHost host (theClapFile(), pluginId);
    ASSERT_NE (host.plugin(), nullptr);
    setValues (host, { { "Water", 120.0 }, { "Match", 1.0 } });
    host.activate (rate, 4096);
    auto audio = noise (2, 1.0, rate, 0.5, 3);
    std::vector<float*> channels { audio.getWritePointer (0), audio.getWritePointer (1) };
    const clap_id water = parameterId (host, "Water"), sun = parameterId (host, "Sun"), bypass = parameterId (host, "Bypass");
    const uint32_t sizes[] = { 1, 33, 512, 4096, 100, 2048 };
    EventList events;
    host.plugin()->start_processing (host.plugin());
    {
        const AudioThreadWatch watch;
        for (int call = 0; call < 3000; ++call)
        {
            // automation inside the blocks, the bypass switched now and then, the transport
            // running and jumping back
            events.clear();
            const uint32_t frames = sizes[call % 6];
            events.addValue (0, water, 10.0 + call % 120);
            events.addValue (frames / 2, sun, -50.0 + call % 100);
            if (call % 500 == 250)
                events.addValue (frames - 1, bypass, (call / 500) % 2);
            host.sent.clear();
            host.process (channels.data(), 2, frames, events, (call % 700) * 0.01);
        }
        EXPECT_EQ (watch.allocations(), 0);
        EXPECT_EQ (watch.waits(), 0);
        std::cout << "[ MEASURED ] the CLAP, 3000 process calls: " << watch.allocations() << " allocations, " << watch.waits() << " locks or waits" << std::endl;
    }
    host.plugin()->stop_processing (host.plugin());

    // the watch sees what the plug-in's file asks for
    const AudioThreadWatch watch;
    const auto state = host.saveState();
    EXPECT_GT (watch.allocations(), 0) << "saving the state allocates";
}
