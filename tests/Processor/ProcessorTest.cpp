// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#include "Processor/Processor.h"
#include "support/BusLayouts.h"
#include "support/PlayingTransport.h"
#include "support/ProcessorHelpers.h"
#include "support/RealtimeGuard.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

using namespace plenth;
using namespace plenth::test;

namespace
{
juce::String textFor (Processor& p, const juce::String& id, float plainValue)
{
    auto& param = parameter (p, id);
    return param.getText (param.convertTo0to1 (plainValue), 100);
}
} // namespace

TEST (Parameters, LayoutIdsNamesRangesAndDefaults)
{
    Processor p;
    const auto& params = p.getParameters();
    ASSERT_EQ (params.size(), 5);

    const struct
    {
        const juce::String& id;
        const char* name;
        float start, end, defaultValue;
        const char* defaultText;
    } expected[] = {
        { pid::water, "Water", 0.0f, (float) controls::water.high, 0.0f, "0 %" },
        { pid::seed, "Seed", 0.0f, 2.0f, 0.0f, "Streaming (-14 LUFS)" },
        { pid::sun, "Sun", -100.0f, 100.0f, 0.0f, "Neutral" },
        { pid::listen, "Listen", 0.0f, 1.0f, 1.0f, "After" },
        { pid::match, "Match", 0.0f, 1.0f, 0.0f, "Off" },
    };
    for (int i = 0; i < 5; ++i)
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (ranged, nullptr);
        const auto& e = expected[i];
        EXPECT_EQ (ranged->getParameterID(), e.id);
        EXPECT_EQ (ranged->getVersionHint(), 1);
        EXPECT_EQ (ranged->getName (100), e.name);
        EXPECT_EQ (ranged->getNormalisableRange().start, e.start) << e.name;
        EXPECT_EQ (ranged->getNormalisableRange().end, e.end) << e.name;
        EXPECT_EQ (ranged->convertFrom0to1 (ranged->getDefaultValue()), e.defaultValue) << e.name;
        EXPECT_EQ (ranged->getCurrentValueAsText(), e.defaultText) << e.name;
        EXPECT_EQ (ranged->isAutomatable(), e.id != pid::match) << e.name << ": Match is a listening aid, never automated";
    }
    EXPECT_EQ (pid::water, "pl_water");
    EXPECT_EQ (pid::seed, "pl_seed");
    EXPECT_EQ (pid::sun, "pl_sun");
    EXPECT_EQ (pid::listen, "pl_listen");
    EXPECT_EQ (pid::match, "pl_match");
    EXPECT_EQ (parameter (p, pid::water).getLabel(), "%");
    EXPECT_EQ (parameter (p, pid::water).getNormalisableRange().interval, 0.1f);
    EXPECT_EQ (parameter (p, pid::sun).getNormalisableRange().interval, 0.1f);

    auto& seedChoice = dynamic_cast<juce::AudioParameterChoice&> (parameter (p, pid::seed));
    EXPECT_EQ (seedChoice.choices, juce::StringArray ({ "Streaming (-14 LUFS)", "Balanced (-11 LUFS)", "Club (-9 LUFS)" }));
}

TEST (Parameters, ValueTexts)
{
    Processor p;
    const struct
    {
        const juce::String& id;
        float value;
        juce::String text;
    } cases[] = {
        { pid::water, 65.4f, "65 %" },
        { pid::water, (float) controls::water.high, juce::String (juce::roundToInt (controls::water.high)) + " %" },
        { pid::water, 0.0f, "0 %" },
        { pid::water, 0.5f, "0 %" },
        { pid::water, 1.5f, "2 %" },
        { pid::water, 2.5f, "2 %" },
        { pid::sun, -30.0f, "Darker 30 %" },
        { pid::sun, 12.6f, "Brighter 13 %" },
        { pid::sun, 0.3f, "Neutral" },
        { pid::sun, 0.5f, "Brighter 0 %" },
        { pid::sun, -0.5f, "Darker 0 %" },
        { pid::sun, -0.4f, "Neutral" },
        { pid::listen, 0.0f, "Before" },
        { pid::listen, 1.0f, "After" },
        { pid::match, 0.0f, "Off" },
        { pid::match, 1.0f, "On" },
        { pid::seed, 2.0f, "Club (-9 LUFS)" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (textFor (p, c.id, c.value), c.text) << c.id << " at " << c.value;
}

TEST (Processor, CurrentParamsConvertsToEngineUnits)
{
    Processor p;
    setPlain (p, pid::water, 65.0f);
    setPlain (p, pid::seed, 2.0f);
    setPlain (p, pid::sun, -40.0f);
    setPlain (p, pid::listen, 0.0f);
    setPlain (p, pid::match, 1.0f);
    const auto params = p.currentParams();
    EXPECT_FLOAT_EQ (params.water, 0.65f);
    EXPECT_EQ (params.seed, 2);
    EXPECT_FLOAT_EQ (params.sun, -0.4f);
    EXPECT_FALSE (params.listen);
    EXPECT_TRUE (params.match);
}

TEST (Processor, HostFacingAnswers)
{
    Processor p;
    EXPECT_EQ (p.getName(), "KOV Plenth");
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
    EXPECT_TRUE (p.hasEditor());
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    p.setCurrentProgram (3);
    p.changeProgramName (0, "Mine");
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getProgramName (0), "Default");
    EXPECT_EQ (p.getProgramName (5), "Default");
    EXPECT_EQ (p.getBypassParameter(), nullptr);
    EXPECT_EQ (p.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
}

TEST (Processor, AcceptsMonoAndStereoWithEqualInputAndOutputOnly)
{
    Processor p;
    expectMonoOrStereoInEqualToOutOnly (p, true);
    using Set = juce::AudioChannelSet;
    juce::AudioProcessor::BusesLayout noInput;
    noInput.outputBuses.add (Set::stereo());
    EXPECT_FALSE (p.checkBusesLayoutSupported (noInput)) << "a missing bus counts as disabled";
}

TEST (Processor, ReportsLatencyAndKeepsWhatItLearnedAcrossPrepares)
{
    Processor p;
    p.prepareToPlay (48000.0, 512);
    EXPECT_EQ (p.getLatencySamples(), 130);
    play (p, song (2.0));
    const double learnedIn = p.engine.learned().in;
    EXPECT_NEAR (learnedIn, -20.0, 0.05);
    EXPECT_EQ (p.learned().in, learnedIn) << "and shows it";

    p.prepareToPlay (44100.0, 256);
    EXPECT_EQ (p.getLatencySamples(), 124);
    EXPECT_EQ (p.engine.learned().in, learnedIn);
}

TEST (Processor, PublishesNothingBeforeAudioThenTheOutputPeakOfEachColumn)
{
    Processor p;
    DisplayFeed::Reader columns (p.display());
    EXPECT_EQ (p.learned().in, NoLoudness);
    EXPECT_EQ (p.display().readouts().openColumnPeak, 0.0f);
    EXPECT_EQ (columns.readSince (1, [] (const auto&) {}), 0);

    p.prepareToPlay (48000.0, 512);
    play (p, makeBuffer (2, 1024, [] (int ch, int i)
                         { return ch == 1 && i == 500 ? -0.7f : 0.1f; }));
    EXPECT_FLOAT_EQ (p.display().readouts().openColumnPeak, 0.7f) << "the peak is taken after processing, over every channel";

    juce::AudioBuffer<float> silent (2, 1024);
    silent.clear();
    play (p, silent); // the first 40 ms column is finished after 1920 samples
    float columnPeak = 0.0f;
    EXPECT_EQ (columns.readSince (1, [&] (const DisplayFeed::Column& c)
                                  { columnPeak = c.outputPeak; }),
               1);
    EXPECT_FLOAT_EQ (columnPeak, 0.7f);
    EXPECT_FLOAT_EQ (p.display().readouts().openColumnPeak, 0.0f) << "the next column heard only silence";
}

TEST (Processor, ForgetShowsNothingLearnedAtOnceAndARestoreAfterItWins)
{
    Processor p;
    p.prepareToPlay (48000.0, 512);
    play (p, song (1.0));

    Processor other;
    other.engine.restore ({ -12.0, 2.0, 40.0 });
    const auto otherState = saved (other);

    p.forget();
    EXPECT_EQ (p.learned().in, NoLoudness);
    Processor fresh;
    EXPECT_EQ (saved (p), saved (fresh)) << "and saves it so, though the host is stopped";
    p.setStateInformation (otherState.getData(), (int) otherState.getSize());
    EXPECT_EQ (p.learned().in, -12.0);

    juce::AudioBuffer<float> silent (2, 512);
    silent.clear();
    play (p, silent);
    const auto l = p.engine.learned();
    EXPECT_EQ (l.in, -12.0);
    EXPECT_EQ (l.loss, 2.0);
    EXPECT_EQ (l.seconds, 40.0);
}

TEST (Processor, AStateLoadedWhileStoppedIsRestoredOnceByTheNextPrepare)
{
    Processor source;
    source.engine.restore ({ -20.0, 1.5, 30.0 });
    const auto state = saved (source);

    Processor p;
    p.setStateInformation (state.getData(), (int) state.getSize());
    p.prepareToPlay (48000.0, 512);
    EXPECT_EQ (p.engine.learned().seconds, 30.0);

    play (p, song (1.0));
    EXPECT_NEAR (p.engine.learned().seconds, 31.0, 1e-9) << "learning went on from the loaded values, not restored again";
    p.prepareToPlay (48000.0, 512);
    EXPECT_NEAR (p.engine.learned().seconds, 31.0, 1e-9);
}

TEST (Processor, APartOfTheTimelinePlayedAgainTeachesNoLoudnessUntilANewTrack)
{
    Processor p;
    PlayingTransport transport;
    p.setPlayHead (&transport);
    p.prepareToPlay (48000.0, 512);
    const auto playFromTheStart = [&] (juce::AudioBuffer<float> audio)
    {
        juce::MidiBuffer midi;
        transport.timeInSamples = 0;
        forEachBlock (audio, 512, [&] (auto& block)
                      {
                          p.processBlock (block, midi);
                          transport.timeInSamples += block.getNumSamples(); });
    };
    const auto louder = sine (2, 2.0, 48000.0, 1000.0, 0.4);

    playFromTheStart (song (2.0));
    const double learnedFirst = p.engine.learned().in;
    ASSERT_GT (learnedFirst, lowestValidLoudness);
    playFromTheStart (louder);
    EXPECT_EQ (p.engine.learned().in, learnedFirst) << "played again: its loudness was learned the first time";

    p.forget(); // "NEW TRACK"
    playFromTheStart (louder);
    EXPECT_NEAR (p.engine.learned().in, learnedFirst + 12.0, 0.1) << "a new track over the same timeline is learned";

    p.setPlayHead (nullptr); // a host that tells no position: every block is learned
    play (p, song (2.0));
    EXPECT_LT (p.engine.learned().in, learnedFirst + 11.0);
}

TEST (Processor, ProcessBlockNeitherAllocatesNorLocks)
{
    Processor p;
    PlayingTransport transport; // the timeline is asked and marked on the audio thread too
    p.setPlayHead (&transport);
    p.prepareToPlay (48000.0, 512);
    auto audio = noise (2, 0.5, 48000.0, 0.5, 3);
    const int sizes[] = { 1, 33, 512, 2048, 100, 4096 }; // some longer than announced
    juce::MidiBuffer midi;
    setPlain (p, pid::water, 100.0f);
    setPlain (p, pid::match, 1.0f);

    RealtimeGuard guard;
    for (int call = 0; call < 3000; ++call)
    {
        juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), 2, 0, sizes[call % 6]);
        p.processBlock (block, midi);
        transport.timeInSamples = call % 1500 == 1499 ? 0 : transport.timeInSamples + block.getNumSamples(); // a loop
        if (call == 1000)
            p.forget();
        if (call == 2000) // Match as streamed from here on, the services taken in turn
            p.setMatchWay (MatchWay::asStreamed);
        if (call > 2000 && call % 100 == 0)
            p.setStreamingService (call / 100);
        if (call % 500 == 250) // as a host sets a parameter on the audio thread
            p.state.getRawParameterValue (pid::listen)->store ((call / 500) % 2 == 0 ? 0.0f : 1.0f);
    }
    EXPECT_EQ (guard.allocations(), 0);
    EXPECT_EQ (guard.locks(), 0);
}

TEST (Processor, ResetEmptiesTheDelayLines)
{
    // A host that stops processing without preparing again calls reset: what was in the
    // delay lines must not play when it starts again.
    Processor p;
    p.prepareToPlay (48000.0, 512);
    setPlain (p, pid::water, 100.0f);
    auto loud = noise (2, 0.2, 48000.0, 0.5);
    play (p, loud);

    p.reset();
    juce::AudioBuffer<float> silence (2, 512);
    silence.clear();
    juce::MidiBuffer midi;
    p.processBlock (silence, midi);
    EXPECT_EQ (silence.getMagnitude (0, 512), 0.0f);
}
