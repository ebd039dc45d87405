// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#include "Processor/Processor.h"
#include "support/Ebur128Reference.h"
#include "support/ProcessorHelpers.h"
#include "support/SyntheticSong.h"

#include "Engine/StreamingServices.h"
#include "Engine/TruePeak.h"

#include <gtest/gtest.h>

using namespace plenth;
using namespace plenth::test;

namespace
{
constexpr double rate = 48000.0;
constexpr double switchSeconds = 10.0; // Listen changes sides this often
constexpr double settleSeconds = 1.5;  // ... and this much after each switch is not compared

/** A processor at a seed and Water 100 % that has heard song once, Match off. */
std::unique_ptr<Processor> learnedOn (const juce::AudioBuffer<float>& song, int seed)
{
    auto p = std::make_unique<Processor>();
    p->prepareToPlay (rate, 512);
    setPlain (*p, pid::water, 100.0f);
    setPlain (*p, pid::seed, (float) seed);
    play (*p, song);
    return p;
}

bool isAfterHeardAt (int sample, bool startsAfter)
{
    return ((int) (sample / (switchSeconds * rate)) % 2 == 0) == startsAfter;
}

/** song played through p with Listen switching every 10 s, starting on After or Before. */
juce::AudioBuffer<float> playSwitching (Processor& p, juce::AudioBuffer<float> song, bool startsAfter)
{
    forEachBlock (song, 512, [&, start = 0] (auto& block) mutable
                  {
                      setPlain (p, pid::listen, isAfterHeardAt (start, startsAfter) ? 1.0f : 0.0f);
                      juce::MidiBuffer midi;
                      p.processBlock (block, midi);
                      start += block.getNumSamples(); });
    return song;
}

/** What was heard as Before and as After (in that order) in renders that start on either
    side, each switch's first seconds left out. */
std::array<juce::AudioBuffer<float>, 2> sidesHeard (const juce::AudioBuffer<float> (&renders)[2])
{
    const int length = renders[0].getNumSamples();
    std::array<juce::AudioBuffer<float>, 2> heard { juce::AudioBuffer<float> (2, length), juce::AudioBuffer<float> (2, length) };
    int used[2] {};
    const int segment = (int) (switchSeconds * rate), skipped = (int) (settleSeconds * rate);
    for (int r = 0; r < 2; ++r)
        for (int start = 0; start + segment <= length; start += segment)
        {
            const int side = isAfterHeardAt (start, r == 0) ? 1 : 0;
            for (int ch = 0; ch < 2; ++ch)
                heard[(size_t) side].copyFrom (ch, used[side], renders[r], ch, start + skipped, segment - skipped);
            used[side] += segment - skipped;
        }
    for (int side = 0; side < 2; ++side)
        heard[(size_t) side].setSize (2, used[side], true);
    return heard;
}

/** After minus Before, in LU, by one meter. */
template <typename Meter>
double afterOverBefore (const juce::AudioBuffer<float> (&renders)[2], Meter meter)
{
    const auto heard = sidesHeard (renders);
    return meter (heard[1]) - meter (heard[0]);
}

/** The gain Match applies, sample by sample, is the matched output over the unmatched one:
    the largest of it and its largest change from one sample to the next. */
struct GainSteps
{
    float largestGain = 0.0f, largestStep = 0.0f;
};

GainSteps gainSteps (const juce::AudioBuffer<float> (&matched)[2], const juce::AudioBuffer<float> (&unmatched)[2])
{
    GainSteps steps;
    for (int r = 0; r < 2; ++r)
        for (int ch = 0; ch < 2; ++ch)
        {
            float previous = -1.0f;
            for (int i = 0; i < matched[r].getNumSamples(); ++i)
            {
                const float u = unmatched[r].getSample (ch, i), m = matched[r].getSample (ch, i);
                const float gain = std::abs (u) > 0.01f ? m / u : -1.0f; // -1: too quiet to tell
                steps.largestGain = std::max (steps.largestGain, gain);
                if (gain >= 0.0f && previous >= 0.0f)
                    steps.largestStep = std::max (steps.largestStep, std::abs (gain - previous));
                previous = gain;
            }
        }
    return steps;
}

/** A 20 ms ramp's change a sample, from one gain to the other (in dB): the Listen crossfade's. */
float twentyMsRampStep (double fromDb, double toDb)
{
    return (float) (std::abs (juce::Decibels::decibelsToGain (fromDb) - juce::Decibels::decibelsToGain (toDb)) / (0.02 * rate));
}

double ourMeter (const juce::AudioBuffer<float>& b) { return integratedLoudness (b, rate); }
double libebur128 (const juce::AudioBuffer<float>& b) { return referenceIntegrated (b, rate); }
} // namespace

TEST (Match, BeforeAndAfterAreHeardEquallyLoudAndOnlyTheLouderIsTurnedDown)
{
    const struct
    {
        const char* what;
        double songLufs;
        int seed;
        double unmatchedGapLu; // After over Before without Match, about
    } cases[] = {
        { "a quiet mix mastered for the club: After is turned down", -22.0, 2, 13.0 },
        { "a loud mix mastered for streaming: Before is turned down", -8.0, 0, -6.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto song = syntheticSong (rate, 60.0, c.songLufs);
        juce::AudioBuffer<float> matched[2], unmatched[2];
        for (int r = 0; r < 2; ++r)
        {
            auto p = learnedOn (song, c.seed);
            unmatched[r] = playSwitching (*p, song, r == 0);
            auto q = learnedOn (song, c.seed);
            setPlain (*q, pid::match, 1.0f);
            matched[r] = playSwitching (*q, song, r == 0);
        }

        const double gap = afterOverBefore (unmatched, ourMeter), ours = afterOverBefore (matched, ourMeter),
                     reference = afterOverBefore (matched, libebur128);
        EXPECT_NEAR (gap, c.unmatchedGapLu, 1.0);
        EXPECT_NEAR (ours, 0.0, 0.5);
        EXPECT_NEAR (reference, 0.0, 0.5);

        // Match only ever turns down, and never faster than the Listen crossfade's 20 ms
        const float fastestStep = (float) (1.0 / (0.02 * rate));
        const auto [largestGain, largestStep] = gainSteps (matched, unmatched);
        EXPECT_LE (largestGain, 1.0f);
        EXPECT_LT (largestStep, fastestStep);
        EXPECT_GT (largestStep, 0.0f) << "Match did nothing";
        std::cout << "[ MEASURED ] " << c.what << ": After over Before " << gap << " LU unmatched, " << ours << " LU matched ("
                  << reference << " by libebur128); largest gain step " << largestStep << " a sample, a 20 ms ramp's " << fastestStep
                  << std::endl;
    }
}

TEST (Match, AsStreamedBeforeAndAfterAreEachHeardAsTheServicePlaysThem)
{
    // The demo song, a quiet mix, mastered at Club: every service turns the master down to
    // its target; Spotify and Apple Music turn the mix up as far as its peaks allow, the
    // others leave it as it is.
    const auto song = syntheticSong (rate, 30.0);
    const double songLufs = referenceIntegrated (song, rate), songPeak = truePeakDb (song, 0, -1);
    juce::AudioBuffer<float> unmatched[2];
    for (int r = 0; r < 2; ++r)
        unmatched[r] = playSwitching (*learnedOn (song, 2), song, r == 0);
    const auto master = sidesHeard (unmatched)[1];
    const double masterLufs = referenceIntegrated (master, rate), masterPeak = truePeakDb (master, 0, -1);
    ASSERT_GT (masterLufs, -10.0) << "a loud master";

    for (int service = 0; service < numStreamingServices; ++service)
    {
        const auto& s = streamingServiceAt (service);
        SCOPED_TRACE (s.name);
        juce::AudioBuffer<float> matched[2];
        for (int r = 0; r < 2; ++r)
        {
            auto p = learnedOn (song, 2);
            p->setStreamingService (service);
            p->setMatchWay (MatchWay::asStreamed);
            setPlain (*p, pid::match, 1.0f);
            matched[r] = playSwitching (*p, song, r == 0);
        }
        const auto heard = sidesHeard (matched);
        const double before = referenceIntegrated (heard[0], rate), after = referenceIntegrated (heard[1], rate);
        const double beforeAim = songLufs + streamingGainDb (s, songLufs, songPeak), afterAim = masterLufs + streamingGainDb (s, masterLufs, masterPeak);
        EXPECT_NEAR (afterAim, s.targetLufs, 1e-9) << "the master is turned down to the target";
        EXPECT_NEAR (before, beforeAim, 0.5);
        EXPECT_NEAR (after, afterAim, 0.5);
        EXPECT_EQ (beforeAim > songLufs + 0.5, s.raisesUpToPeakDbtp.has_value()) << "raised only where the service raises";

        // After is never louder than unmatched; no gain moves faster than the crossfade's ramp
        const auto steps = gainSteps (matched, unmatched);
        float loudest = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < master.getNumSamples(); ++i)
                if (std::abs (master.getSample (ch, i)) > 0.01f)
                    loudest = std::max (loudest, heard[1].getSample (ch, i) / master.getSample (ch, i));
        EXPECT_LE (loudest, 1.0f) << "After never louder than unmatched";
        EXPECT_LT (steps.largestStep, twentyMsRampStep (beforeAim - songLufs, afterAim - masterLufs));
        std::cout << "[ MEASURED ] As streamed on " << s.name << ": Before " << before << " LUFS (aim " << beforeAim << "), After " << after
                  << " LUFS (aim " << afterAim << "); largest gain step " << steps.largestStep << " a sample" << std::endl;
    }
}

TEST (Match, AnOfflineRenderIsTheMasterBitForBit)
{
    const auto song = syntheticSong (rate, 30.0, -22.0);
    const auto render = [&] (bool match, bool offline, MatchWay way = MatchWay::equallyLoud)
    {
        Processor p;
        p.setNonRealtime (offline);
        p.setMatchWay (way);
        p.prepareToPlay (rate, 512);
        setPlain (p, pid::water, 100.0f);
        setPlain (p, pid::seed, 2.0f);
        setPlain (p, pid::match, match ? 1.0f : 0.0f);
        play (p, song);
        return playSwitching (p, song, true);
    };
    const auto master = render (false, false);
    for (const auto way : { MatchWay::equallyLoud, MatchWay::asStreamed })
    {
        const auto offline = render (true, true, way);
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_EQ (std::memcmp (master.getReadPointer (ch), offline.getReadPointer (ch), sizeof (float) * (size_t) master.getNumSamples()), 0)
                << (way == MatchWay::asStreamed ? "as streamed" : "equally loud");
    }

    const auto live = render (true, false);
    EXPECT_LT (integratedLoudness (live, rate), integratedLoudness (master, rate) - 5.0) << "Match is heard while playing live";
}

TEST (Match, DoesNothingUntilSomethingIsLearned)
{
    Processor p;
    p.prepareToPlay (rate, 512);
    setPlain (p, pid::water, 100.0f);
    setPlain (p, pid::match, 1.0f);
    play (p, song (0.2)); // shorter than a gating block: nothing learned
    ASSERT_EQ (p.engine.learned().in, NoLoudness);
    EXPECT_EQ (p.engine.matchOffsetDb(), 0.0);
    EXPECT_EQ (p.display().readouts().matchAfterDb, 0.0f);

    play (p, song (2.0));
    EXPECT_LT (p.display().readouts().matchAfterDb, -0.5f) << "a -20 LUFS tone mastered to -14 is turned down once heard";
    EXPECT_EQ (p.display().readouts().matchBeforeDb, 0.0f);
}
