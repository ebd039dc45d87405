// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#include "Processor/Processor.h"
#include "support/BusLayouts.h"
#include "support/RealtimeGuard.h"
#include "support/SavedBlocks.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <random>

using namespace plenth;
using namespace plenth::test;

namespace
{
juce::RangedAudioParameter& parameter (Processor& p, const juce::String& id)
{
    return *p.state.getParameter (id);
}

juce::String textFor (Processor& p, const juce::String& id, float plainValue)
{
    auto& param = parameter (p, id);
    return param.getText (param.convertTo0to1 (plainValue), 100);
}

void setPlain (Processor& p, const juce::String& id, float plainValue)
{
    auto& param = parameter (p, id);
    param.setValueNotifyingHost (param.convertTo0to1 (plainValue));
}

void play (Processor& p, juce::AudioBuffer<float> audio, int blockSize = 512)
{
    juce::MidiBuffer midi;
    forEachBlock (audio, blockSize, [&] (auto& block)
                  { p.processBlock (block, midi); });
}

juce::MemoryBlock saved (Processor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

// a -20 LUFS stereo tone
juce::AudioBuffer<float> song (double seconds) { return sine (2, seconds, 48000.0, 1000.0, 0.1); }
} // namespace

TEST (Parameters, LayoutIdsNamesRangesAndDefaults)
{
    Processor p;
    const auto& params = p.getParameters();
    ASSERT_EQ (params.size(), 4);

    const struct
    {
        const juce::String& id;
        const char* name;
        float start, end, defaultValue;
        const char* defaultText;
    } expected[] = {
        { pid::water, "Water", 0.0f, 130.0f, 0.0f, "0 %" },
        { pid::seed, "Seed", 0.0f, 2.0f, 0.0f, "Streaming (-14 LUFS)" },
        { pid::sun, "Sun", -100.0f, 100.0f, 0.0f, "Neutral" },
        { pid::listen, "Listen", 0.0f, 1.0f, 1.0f, "After" },
    };
    for (int i = 0; i < 4; ++i)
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
        EXPECT_TRUE (ranged->isAutomatable());
    }
    EXPECT_EQ (pid::water, "pl_water");
    EXPECT_EQ (pid::seed, "pl_seed");
    EXPECT_EQ (pid::sun, "pl_sun");
    EXPECT_EQ (pid::listen, "pl_listen");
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
        const char* text;
    } cases[] = {
        { pid::water, 65.4f, "65 %" },
        { pid::water, 130.0f, "130 %" },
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
    const auto params = p.currentParams();
    EXPECT_FLOAT_EQ (params.water, 0.65f);
    EXPECT_EQ (params.seed, 2);
    EXPECT_FLOAT_EQ (params.sun, -0.4f);
    EXPECT_FALSE (params.listen);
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
    EXPECT_EQ (p.getLatencySamples(), 91);
    play (p, song (2.0));
    const double learnedIn = p.engine.learned().in;
    EXPECT_NEAR (learnedIn, -20.0, 0.05);
    EXPECT_EQ (p.learned().in, learnedIn) << "and shows it";

    p.prepareToPlay (44100.0, 256);
    EXPECT_EQ (p.getLatencySamples(), 85);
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

TEST (Processor, ProcessBlockNeitherAllocatesNorLocks)
{
    Processor p;
    p.prepareToPlay (48000.0, 512);
    auto audio = noise (2, 0.5, 48000.0, 0.5, 3);
    const int sizes[] = { 1, 33, 512, 2048, 100, 4096 }; // some longer than announced
    juce::MidiBuffer midi;
    setPlain (p, pid::water, 100.0f);

    RealtimeGuard guard;
    for (int call = 0; call < 3000; ++call)
    {
        juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), 2, 0, sizes[call % 6]);
        p.processBlock (block, midi);
        if (call == 1000)
            p.forget();
    }
    EXPECT_EQ (guard.allocations(), 0);
    EXPECT_EQ (guard.locks(), 0);
}

//==============================================================================
TEST (SavedState, ByteLayoutOfAFreshInstance)
{
    Processor p;
    const auto block = saved (p);
    const auto* bytes = static_cast<const unsigned char*> (block.getData());
    ASSERT_GT (block.getSize(), 9u);

    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes), 0x21324356u);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    const auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (bytes + 8), (int) block.getSize() - 9);
    EXPECT_FALSE (text.containsChar ('\n')) << "single-line XML";

    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "KOVPlenth");
    EXPECT_EQ (xml->getStringAttribute ("learnedIn"), "-200.0");
    EXPECT_EQ (xml->getStringAttribute ("learnedPre"), "-200.0");
    EXPECT_EQ (xml->getStringAttribute ("learnedLoss"), "0.0");
    EXPECT_EQ (xml->getStringAttribute ("learnedSeconds"), "0.0");

    juce::StringArray ids;
    for (auto* child : xml->getChildWithTagNameIterator ("PARAM"))
        ids.add (child->getStringAttribute ("id"));
    ids.sort (false);
    EXPECT_EQ (ids, juce::StringArray ({ "pl_listen", "pl_seed", "pl_sun", "pl_water" }));
    EXPECT_EQ (xml->getNumChildElements(), 4);
}

TEST (SavedState, RoundTripRestoresParametersAndLearnedValues)
{
    Processor a;
    setPlain (a, pid::water, 87.3f);
    setPlain (a, pid::seed, 1.0f);
    setPlain (a, pid::sun, -25.0f);
    setPlain (a, pid::listen, 0.0f);
    a.engine.restore ({ -17.25, 3.5, 123.4 });
    const auto block = saved (a);

    Processor b;
    b.setStateInformation (block.getData(), (int) block.getSize());
    for (const auto* id : { &pid::water, &pid::seed, &pid::sun, &pid::listen })
        EXPECT_EQ (parameter (b, *id).getValue(), parameter (a, *id).getValue()) << *id;

    b.prepareToPlay (48000.0, 512);
    const auto l = b.engine.learned();
    EXPECT_DOUBLE_EQ (l.in, -17.25);
    EXPECT_DOUBLE_EQ (l.loss, 3.5);
    EXPECT_DOUBLE_EQ (l.seconds, 123.4);
}

TEST (SavedState, ASwitchSetBetweenItsEndsComesBackAsTheHostSetIt)
{
    // a validator sets Listen to any value from 0 to 1 and expects that value back after a
    // save and a load; what the switch means follows JUCE's rule, on from 0.5
    for (const float value : { 0.0f, 0.106f, 0.333f, 0.4999f, 0.5f, 0.77f, 1.0f })
    {
        Processor a;
        parameter (a, pid::listen).setValueNotifyingHost (value);
        const auto block = saved (a);

        Processor b;
        b.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_EQ (parameter (b, pid::listen).getValue(), value);
        EXPECT_EQ (b.currentParams().listen, value >= 0.5f) << value;

        // and into the same instance after the host moved the switch since
        parameter (a, pid::listen).setValueNotifyingHost (value < 0.5f ? 0.9f : 0.1f);
        a.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_EQ (parameter (a, pid::listen).getValue(), value);
    }
}

TEST (SavedState, AStateSavedByThePreviousVersionLoads)
{
    // saved by the version before the learned values lost their second copy of the loudness:
    // Water 87.5 %, Club, Sun -30, Before; -17.25 LUFS learned in 123.5 s with 3.5 dB of loss
    juce::MemoryBlock block;
    ASSERT_TRUE (juce::File (PLENTH_STATE_DIR "/previous-version.state").loadFileAsData (block));
    Processor p;
    p.setWindowSize (200);
    p.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (p.windowSize(), 100) << "the window opens at 100 %";
    EXPECT_FLOAT_EQ (p.state.getRawParameterValue (pid::water)->load(), 87.5f);
    EXPECT_FLOAT_EQ (p.state.getRawParameterValue (pid::seed)->load(), 2.0f);
    EXPECT_FLOAT_EQ (p.state.getRawParameterValue (pid::sun)->load(), -30.0f);
    EXPECT_FLOAT_EQ (p.state.getRawParameterValue (pid::listen)->load(), 0.0f);

    p.prepareToPlay (48000.0, 512);
    const auto l = p.engine.learned();
    EXPECT_EQ (l.in, -17.25);
    EXPECT_EQ (l.loss, 3.5);
    EXPECT_EQ (l.seconds, 123.5);

    // and what this version saves carries every attribute the previous one reads
    const auto xml = juce::AudioProcessor::getXmlFromBinary (saved (p).getData(), (int) saved (p).getSize());
    ASSERT_NE (xml, nullptr);
    for (const auto* name : { "learnedIn", "learnedPre" })
        EXPECT_EQ (xml->getDoubleAttribute (name), -17.25) << name;
    EXPECT_EQ (xml->getDoubleAttribute ("learnedLoss"), 3.5);
    EXPECT_EQ (xml->getDoubleAttribute ("learnedSeconds"), 123.5);
}

TEST (SavedState, StateWithNothingLearnedClearsAndMissingAttributesDefault)
{
    Processor p;
    p.prepareToPlay (48000.0, 512);
    play (p, song (1.0));

    const auto fresh = saved (*std::make_unique<Processor>());
    p.setStateInformation (fresh.getData(), (int) fresh.getSize());
    juce::AudioBuffer<float> silent (2, 64);
    silent.clear();
    play (p, silent);
    EXPECT_EQ (p.engine.learned().in, NoLoudness);

    juce::MemoryBlock bare;
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("KOVPlenth"), bare);
    p.setStateInformation (bare.getData(), (int) bare.getSize());
    p.prepareToPlay (48000.0, 512);
    const auto l = p.engine.learned();
    EXPECT_EQ (l.in, NoLoudness);
    EXPECT_EQ (l.seconds, 30.0) << "an old state without learned values counts as 30 s heard";
}

TEST (SavedState, DamagedBlocksChangeNothing)
{
    Processor source;
    source.engine.restore ({ -10.0, 1.0, 10.0 });
    setPlain (source, pid::water, 120.0f);
    const auto good = saved (source);

    const auto withBytes = [&] (auto edit)
    {
        juce::MemoryBlock b (good);
        edit (static_cast<char*> (b.getData()), b);
        return b;
    };
    juce::MemoryBlock foreign;
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("SomethingElse"), foreign);
    // the good block's text with more after its last element's end, framed as a block is
    const auto withTextBeforeTheEnd = [&] (const char* extra)
    {
        const juce::String text = juce::String (static_cast<const char*> (good.getData()) + 8).replace ("</KOVPlenth>", juce::String (extra) + "</KOVPlenth>");
        return framedAsSavedBlock (text.toRawUTF8(), (std::uint32_t) text.getNumBytesAsUTF8());
    };

    const struct
    {
        const char* name;
        juce::MemoryBlock block;
    } cases[] = {
        { "shorter than 9 bytes", juce::MemoryBlock (good.getData(), 8) },
        { "wrong magic", withBytes ([] (char* d, auto&)
                                    { d[0] ^= 1; }) },
        { "zero length", withBytes ([] (char* d, auto&)
                                    { d[4] = d[5] = d[6] = d[7] = 0; }) },
        { "negative length", withBytes ([] (char* d, auto&)
                                        { d[7] = (char) 0x80; }) },
        { "malformed XML", withBytes ([] (char* d, auto& b)
                                      { d[b.getSize() / 2] = '<'; d[b.getSize() / 2 + 1] = '<'; }) },
        { "foreign root", foreign },
        // two that JUCE's parser mishandles: it runs past the end of the first, and round in
        // circles for ever on the second
        { "text that is not UTF-8", withBytes ([] (char* d, auto& b)
                                               { d[b.getSize() - 3] = (char) 0xed; }) },
        { "an instruction followed by text within an element", withTextBeforeTheEnd ("<?a?> x") },
    };

    for (const auto& c : cases)
    {
        Processor p;
        setPlain (p, pid::sun, 42.0f);
        p.setStateInformation (c.block.getData(), (int) c.block.getSize());
        EXPECT_FLOAT_EQ (p.state.getRawParameterValue (pid::water)->load(), 0.0f) << c.name;
        EXPECT_FLOAT_EQ (p.state.getRawParameterValue (pid::sun)->load(), 42.0f) << c.name;
        EXPECT_EQ ((float) p.learned().in, (float) NoLoudness) << c.name;
        p.prepareToPlay (48000.0, 512);
        EXPECT_EQ (p.engine.learned().in, NoLoudness) << c.name;
    }
}

TEST (SavedState, RandomDamageNeverCrashesOrLeavesAParameterOutOfRange)
{
    Processor source;
    source.engine.restore ({ -13.5, 2.25, 77.0 });
    setPlain (source, pid::water, 99.9f);
    const auto good = saved (source);

    std::mt19937 random (1234);
    Processor p;
    for (int trial = 0; trial < 3000; ++trial)
    {
        juce::MemoryBlock damaged (good);
        if (trial % 3 == 0)
            damaged.setSize (std::uniform_int_distribution<size_t> (0, good.getSize()) (random));
        auto* bytes = static_cast<unsigned char*> (damaged.getData());
        const int flips = std::uniform_int_distribution<int> (1, 8) (random);
        for (int f = 0; f < flips && damaged.getSize() > 0; ++f)
            bytes[std::uniform_int_distribution<size_t> (0, damaged.getSize() - 1) (random)] ^= (unsigned char) (1u << (random() % 8));

        p.setStateInformation (damaged.getData(), (int) damaged.getSize());

        for (auto* param : p.getParameters())
        {
            const float v = param->getValue();
            ASSERT_TRUE (std::isfinite (v) && v >= 0.0f && v <= 1.0f) << "trial " << trial << ": " << param->getName (50) << " = " << v;
        }
        for (const auto* id : { &pid::water, &pid::seed, &pid::sun, &pid::listen })
        {
            const float raw = p.state.getRawParameterValue (*id)->load();
            const auto range = parameter (p, *id).getNormalisableRange();
            ASSERT_TRUE (raw >= range.start && raw <= range.end) << "trial " << trial << ": " << *id << " = " << raw;
        }
        ASSERT_TRUE (std::isfinite ((float) p.learned().in)) << "trial " << trial;
    }
    p.prepareToPlay (48000.0, 512);
    play (p, song (0.5));
    EXPECT_TRUE (std::isfinite (p.engine.makeUpGainDb()));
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
