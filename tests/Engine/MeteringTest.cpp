// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#include "Engine/Engine.h"
#include "support/EngineHelpers.h"

#include <gtest/gtest.h>

using namespace plenth;
using namespace plenth::test;

namespace
{
// Plays known signals through an engine and checks what its display feed publishes: loudness
// readouts, the true-peak hold and the columns. Most tests play through the helper below with the
// dry settings, so the expected output values follow from the input. Readouts give the state at
// the moment of the call, whereas a ColumnWatch must exist before the audio is played to collect
// its columns. Playing overwrites the buffer with the output, so a signal needed again has to be
// made again.
constexpr int blockSize = 512;
const Params dry { 0.0f, 0, 0.0f, true };

void play (Engine& engine, juce::AudioBuffer<float>& audio, Params params = dry)
{
    // The qualifier selects the shared helper; this overload only fixes the block size and the
    // flag.
    test::play (engine, audio, params, true, blockSize);
}

DisplayFeed::Readouts readouts (const Engine& engine) { return engine.display().readouts(); }

/** The columns an engine publishes from now on, as the window reads them. */
struct ColumnWatch
{
    explicit ColumnWatch (const Engine& engine)
        : reader (engine.display())
    {
        // Reads with a limit of 0 and ignores the result, which moves the reader up to the present
        // so that earlier columns are not reported later.
        reader.readSince (0, [] (const DisplayFeed::Column&) {});
    }

    // Each call returns the columns published since the one before, so a second call does not
    // repeat them.
    std::vector<DisplayFeed::Column> taken()
    {
        std::vector<DisplayFeed::Column> columns;
        reader.readSince (DisplayFeed::ringSize, [&] (const DisplayFeed::Column& c)
                          { columns.push_back (c); });
        return columns;
    }

    DisplayFeed::Reader reader;
};
} // namespace

TEST (Metering, NothingIsPublishedBeforeThereIsSomethingToSay)
{
    PreparedEngine engine;
    ColumnWatch columns (engine);
    const auto fresh = readouts (engine);
    // The readouts are compared as floats, so NoLoudness is narrowed first to make exact equality
    // meaningful.
    for (float value : { fresh.inputShortTerm, fresh.outputShortTerm, fresh.outputIntegrated, fresh.truePeakMax })
        EXPECT_EQ (value, (float) NoLoudness);
    EXPECT_EQ (engine.display().learned().seconds, 0.0);
    EXPECT_EQ (engine.display().learned().in, NoLoudness);
    EXPECT_TRUE (columns.taken().empty());

    // 2.9 s is too short for the 3 s window but well beyond the 400 ms that an integrated reading
    // needs, so one readout stays empty while the other has a value.
    auto audio = sine (2, 2.9, 48000.0, 1000.0, 0.1);
    play (engine, audio);
    EXPECT_EQ (readouts (engine).inputShortTerm, (float) NoLoudness) << "short-term needs 3 s";
    EXPECT_NEAR (readouts (engine).outputIntegrated, -19.99f, 0.01f);
    EXPECT_NEAR (readouts (engine).truePeakMax, -20.0f, 0.01f);
}

TEST (Metering, ColumnsEveryFortyMilliseconds)
{
    // 40 ms are 0.04 * 48000 = 1920 samples, or 1764 at 44.1 kHz.
    for (auto [rate, hop] : { std::pair { 48000.0, 1920 }, std::pair { 44100.0, 1764 } })
    {
        PreparedEngine engine (rate);
        ColumnWatch watch (engine);
        // 25 hops and ten samples more: the extra ones keep rounding of the duration from cutting
        // the last column short, and are too few to complete a twenty-sixth.
        auto audio = noise (2, 25.0 * hop / rate + 10.0 / rate, rate, 0.2, 1);
        play (engine, audio);
        const auto columns = watch.taken();
        ASSERT_EQ (columns.size(), 25u) << rate;
        EXPECT_NEAR (columns.back().outputPeak, 0.2f, 0.01f) << rate;
        EXPECT_NEAR (columns.back().loudness, readouts (engine).outputIntegrated, 1.0f) << "momentary of steady noise";
    }
}

TEST (Metering, ConstantHalfHoldsMinusSixDbTruePeakAndHalfColumns)
{
    PreparedEngine engine;
    ColumnWatch watch (engine);
    const auto constant = []
    { return makeBuffer (2, 48000, [] (int, int)
                         { return 0.5f; }); };
    auto audio = constant();
    play (engine, audio);
    EXPECT_GT (readouts (engine).truePeakMax, -6.0f) << "the step out of the delay line overshoots between samples";

    // once the step has passed, the hold reads the constant itself
    engine.resetMeters();
    // The buffer now holds the output, which begins with the silence from the delay line. A new
    // constant continues the input without a step, which would otherwise raise the hold again.
    audio = constant();
    play (engine, audio);
    // 20 * log10(0.5) is -6.02. This also shows that resetMeters leaves the audio in the delay
    // line alone, as clearing it would bring the step back.
    EXPECT_NEAR (readouts (engine).truePeakMax, -6.02f, 0.005f);
    const auto newest = watch.taken().back();
    EXPECT_EQ (newest.outputPeak, 0.5f);
    EXPECT_EQ (newest.inputPeak, 0.5f);
    EXPECT_LT (newest.loudness, -69.0f) << "K-weighting removes DC";
}

TEST (Metering, TruePeakHoldIsTheLargestSegmentPeakWhateverTheCallSizes)
{
    // Water 0 %: the output is the input delayed, so the reference can be measured on it.
    const auto input = concatenate (noise (2, 0.3, 48000.0, 0.7, 4), sine (2, 0.3, 48000.0, 11000.0, 0.8, 0.3));
    for (int callSize : { 1, 63, 512 })
    {
        PreparedEngine engine;
        juce::AudioBuffer<float> output;
        output.makeCopyOf (input);
        forEachBlock (output, callSize, [&] (auto& block)
                      { engine.process (block, dry, true); });

        // the output meter's window starts with silence
        float peak = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
        {
            // One window of zeros stands for the meter's history before the first sample.
            std::vector<float> padded (tpTapCount, 0.0f);
            padded.insert (padded.end(), output.getReadPointer (ch), output.getReadPointer (ch) + output.getNumSamples());
            // Starting at 1 skips the window that is all padding. The first one used ends on the
            // first output sample and the last one on the final sample, which makes one window per
            // sample.
            for (size_t i = 1; i + tpTapCount <= padded.size(); ++i)
                peak = std::max (peak, segmentPeak<float> (padded.data() + i));
        }
        // The reference goes through the same double logarithm and narrowing to float, so the two
        // can be compared exactly, and a peak missed at a call boundary would show.
        EXPECT_EQ (readouts (engine).truePeakMax, (float) (20.0 * std::log10 ((double) peak))) << "calls of " << callSize;
        EXPECT_GT (peak, 0.8) << "the sine's peaks lie between its samples";
    }
}

TEST (Metering, ResetClearsTheOutputMetersButNotWhatWasLearned)
{
    PreparedEngine engine;
    auto audio = sine (2, 4.0, 48000.0, 1000.0, 0.1);
    play (engine, audio);
    // Four seconds fill the short-term window; without a reading here, its absence after the reset
    // would prove nothing.
    ASSERT_GT (readouts (engine).outputShortTerm, -69.0f);

    auto gap = sine (2, 0.1, 48000.0, 1000.0, 0.01); // so that no loud sample is still in the delay line
    play (engine, gap);
    // Taken after the gap and just before the reset, so that only the reset and one quiet block
    // lie between the two learned values.
    const double learnedIn = engine.learned().in;
    engine.resetMeters();
    // A single block of 512 samples, about 11 ms, is far too short for any loudness window, so
    // those readouts stay empty. The true-peak hold needs no such window and already reads 20 *
    // log10(0.01) = -40.
    auto quiet = sine (2, (double) blockSize / 48000.0, 48000.0, 1000.0, 0.01);
    play (engine, quiet);
    EXPECT_EQ (readouts (engine).outputIntegrated, (float) NoLoudness);
    EXPECT_EQ (readouts (engine).outputShortTerm, (float) NoLoudness);
    EXPECT_EQ (readouts (engine).inputShortTerm, (float) NoLoudness);
    EXPECT_NEAR (readouts (engine).truePeakMax, -40.0f, 0.5f) << "the hold restarts from the new chunk";
    EXPECT_NEAR (engine.learned().in, learnedIn, 0.01) << "learning goes on, untouched by the reset";
}

TEST (Metering, OneMeasuredChannelUsesChannelZeroForOutputPeaks)
{
    PreparedEngine engine (48000.0, blockSize, 1);
    ColumnWatch watch (engine);
    // Three hops give three columns. The newest starts long after the delay line has emptied its
    // initial silence, and the different channel levels show which channel each peak came from.
    auto audio = makeBuffer (2, 1920 * 3, [] (int ch, int)
                             { return ch == 0 ? 0.25f : 0.75f; });
    play (engine, audio);
    const auto newest = watch.taken().back();
    EXPECT_EQ (newest.outputPeak, 0.25f);
    EXPECT_EQ (newest.inputPeak, 0.75f) << "the second input channel feeds the internal path";

    PreparedEngine monoBuffer (48000.0, blockSize, 1);
    ColumnWatch monoWatch (monoBuffer);
    // The negative samples are the larger ones, so a peak of 0.3 shows that magnitudes are
    // compared, not signed values.
    auto mono = makeBuffer (1, 1920 * 3, [] (int, int i)
                            { return i % 2 == 0 ? 0.25f : -0.3f; });
    play (monoBuffer, mono);
    EXPECT_EQ (monoWatch.taken().back().inputPeak, 0.3f);
}
