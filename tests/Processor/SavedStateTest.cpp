// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#include "Processor/Processor.h"
#include "support/ProcessorHelpers.h"
#include "support/SavedBlocks.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

using namespace plenth;
using namespace plenth::test;

namespace
{
/** What an instance in use saves after loading a block: its parameters, learned values and
    window size, as one line of text. */
juce::String afterLoading (const juce::MemoryBlock& block)
{
    Processor p;
    setPlain (p, pid::water, 42.0f);
    setPlain (p, pid::sun, 13.0f);
    p.engine.restore ({ -20.0, 1.0, 5.0 });
    p.setWindowSize (150);
    p.setStateInformation (block.getData(), (int) block.getSize());
    const auto state = saved (p);
    return juce::String::fromUTF8 (static_cast<const char*> (state.getData()) + 8, (int) state.getSize() - 9);
}

/** Every block kept from earlier versions and every input fuzzing ever found, by name. */
std::vector<std::pair<juce::String, juce::MemoryBlock>> keptBlocks()
{
    std::vector<std::pair<juce::String, juce::MemoryBlock>> blocks;
    for (const auto& file : juce::File (PLENTH_STATE_DIR).findChildFiles (juce::File::findFiles, false, "*.state"))
    {
        juce::MemoryBlock block;
        file.loadFileAsData (block);
        blocks.emplace_back ("states/" + file.getFileName(), block);
    }
    for (const auto& file : juce::File (PLENTH_FUZZ_CORPUS_DIR "/state").findChildFiles (juce::File::findFiles, false))
    {
        juce::MemoryBlock input;
        file.loadFileAsData (input);
        blocks.emplace_back ("corpus/" + file.getFileName(), savedBlockFromFuzzInput (input.getData(), input.getSize()));
    }
    std::sort (blocks.begin(), blocks.end(), [] (auto& a, auto& b)
               { return a.first < b.first; });
    return blocks;
}
} // namespace

TEST (SavedState, EveryKeptBlockLoadsAsItAlwaysHas)
{
    // states/loaded-as.txt holds, for each, what an instance saved after loading it when the
    // block was kept; PLENTH_RECORD_LOADED_AS=FILE writes the list anew
    const juce::File recorded (PLENTH_STATE_DIR "/loaded-as.txt");
    juce::StringArray lines;
    for (const auto& [name, block] : keptBlocks())
        lines.add (name + "\t" + afterLoading (block));

    if (const char* path = std::getenv ("PLENTH_RECORD_LOADED_AS"))
        juce::File (path).replaceWithText (lines.joinIntoString ("\n") + "\n");

    juce::StringArray expected;
    expected.addLines (recorded.loadFileAsString());
    expected.removeEmptyStrings();
    ASSERT_GE (lines.size(), 15);
    EXPECT_EQ (lines.size(), expected.size()) << "a kept block without its recorded outcome, or one missing";
    for (const auto& line : lines)
        EXPECT_TRUE (expected.contains (line)) << line;
}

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
    EXPECT_EQ (ids, juce::StringArray ({ "pl_listen", "pl_match", "pl_seed", "pl_sun", "pl_water" }));
    EXPECT_EQ (xml->getNumChildElements(), 5);
}

TEST (SavedState, RoundTripRestoresParametersAndLearnedValues)
{
    Processor a;
    setPlain (a, pid::water, 87.3f);
    setPlain (a, pid::seed, 1.0f);
    setPlain (a, pid::sun, -25.0f);
    setPlain (a, pid::listen, 0.0f);
    setPlain (a, pid::match, 1.0f);
    a.engine.restore ({ -17.25, 3.5, 123.4 });
    const auto block = saved (a);

    Processor b;
    b.setStateInformation (block.getData(), (int) block.getSize());
    for (const auto* id : { &pid::water, &pid::seed, &pid::sun, &pid::listen })
        EXPECT_EQ (parameter (b, *id).getValue(), parameter (a, *id).getValue()) << *id;
    // saved on, and the host's own value with it, but a project opens with Match off: it is
    // for listening, and a print made with it on would be no master
    EXPECT_EQ (parameter (b, pid::match).getValue(), 0.0f);
    EXPECT_FALSE (b.currentParams().match);

    b.prepareToPlay (48000.0, 512);
    const auto l = b.engine.learned();
    EXPECT_DOUBLE_EQ (l.in, -17.25);
    EXPECT_DOUBLE_EQ (l.loss, 3.5);
    EXPECT_DOUBLE_EQ (l.seconds, 123.4);
}

TEST (SavedState, TheStreamingServiceAndMatchsWayTravelWithTheProject)
{
    // each service by its name, and both ways of Match (Match itself opens off)
    for (int service = 0; service < numStreamingServices; ++service)
        for (const auto way : { MatchWay::equallyLoud, MatchWay::asStreamed })
        {
            Processor a;
            a.setStreamingService (service);
            a.setMatchWay (way);
            setPlain (a, pid::match, 1.0f);
            const auto block = saved (a);
            Processor b;
            b.setStreamingService ((service + 1) % numStreamingServices);
            b.setStateInformation (block.getData(), (int) block.getSize());
            EXPECT_EQ (b.streamingService(), service);
            EXPECT_EQ (b.matchWay(), way);
            EXPECT_FALSE (b.currentParams().match);
        }

    // a project from before the services, or with a name of none: the first, Spotify, and
    // Before and After equally loud
    const juce::File previous (PLENTH_STATE_DIR "/previous-version.state");
    juce::MemoryBlock old;
    ASSERT_TRUE (previous.loadFileAsData (old));
    ASSERT_FALSE (old.toString().contains ("streamingService"));
    Processor c;
    c.setStreamingService (3);
    c.setMatchWay (MatchWay::asStreamed);
    c.setStateInformation (old.getData(), (int) old.getSize());
    EXPECT_STREQ (streamingServiceAt (c.streamingService()).name, "Spotify");
    EXPECT_EQ (c.matchWay(), MatchWay::equallyLoud);
    EXPECT_FALSE (c.currentParams().match);

    Processor d;
    d.setStreamingService (4);
    auto xml = juce::AudioProcessor::getXmlFromBinary (saved (d).getData(), (int) saved (d).getSize());
    ASSERT_NE (xml, nullptr);
    xml->setAttribute ("streamingService", "Napster");
    xml->setAttribute ("matchWay", "louder");
    juce::MemoryBlock edited;
    juce::AudioProcessor::copyXmlToBinary (*xml, edited);
    d.setStateInformation (edited.getData(), (int) edited.getSize());
    EXPECT_EQ (d.streamingService(), 0);
    EXPECT_EQ (d.matchWay(), MatchWay::equallyLoud);
}

TEST (SavedState, ACenturyOfListeningThatPlaysOnSavesWhatLoadsBack)
{
    // the time heard stops at the longest a project keeps, rather than saving more than a
    // load takes back
    Processor a;
    a.engine.restore ({ -14.0, 2.0, 1e308 });
    a.prepareToPlay (48000.0, 512);
    play (a, song (0.5));
    Processor b;
    const auto block = saved (a);
    b.setStateInformation (block.getData(), (int) block.getSize());
    b.prepareToPlay (48000.0, 512);
    EXPECT_EQ (a.engine.learned().seconds, Learned::longestSeconds);
    EXPECT_EQ (b.engine.learned().seconds, a.engine.learned().seconds);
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
    setPlain (p, pid::match, 1.0f);
    p.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (p.windowSize(), 100) << "the window opens at 100 %";
    EXPECT_FALSE (p.currentParams().match) << "a project from before Match loads with it off";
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
