// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <vector>

namespace plenth
{

/** The saturation: tanh (drive y) / drive, mixed into the signal by an amount (0 to 1), after
    the compressor's gains. The curve is computed at several times the stream's rate and brought
    back through linear-phase half-band filters, so that its harmonics above the stream's
    Nyquist frequency are taken away instead of folding back into the band at unrelated
    frequencies. Only the curve's departure from the signal (its harmonics) takes that road; the
    signal itself is delayed as long, so that in the band the output is the curve's and every
    part of it comes equally late. */
class Saturation
{
public:
    /** How many times the stream's rate the curve is computed at: 4 up to 50 kHz, 2 up to
        100 kHz, and at higher rates the stream's own, whose band holds the harmonics that count. */
    static int oversamplingFor (double sampleRate) noexcept;
    /** How many samples the saturated signal comes after its input, at a rate. */
    static int delayFor (double sampleRate) noexcept;

    /** Sizes the filters' lines for chunks of up to maxChunk samples and clears them. Allocates. */
    void prepare (double sampleRate, int maxChunk);
    void reset() noexcept;

    /** Applies the compressor's gains (reductionDb, in dB, or null for none) and the curve by
        amount to numSamples of both channels in place, delayFor (rate) samples late; vectors of
        `lanes` doubles (2, 4 or 8, up to widestLanes()) give the same result bit for bit. */
    void process (float* ch0, float* ch1, const double* reductionDb, int numSamples, float amount, int lanes) noexcept;

    /** What one channel keeps between chunks: the signal waiting for its harmonics, each
        filter's last inputs, and the chunk's stages. */
    struct Line
    {
        std::vector<float> waiting;               // the signal, delayed as long as its harmonics
        std::vector<float> sharpIn, wideIn;       // the interpolators' inputs, with their history
        std::vector<float> even, odd;             // the top rate's two phases
        std::vector<float> curveEven, curveOdd;   // the curve's departure at the top rate, with history
        std::vector<float> middleEven, middleOdd; // at twice the rate, coming down, with history
        std::vector<float> harmonics;             // back at the stream's rate
    };

private:
    int factor = 4, delay = 0, maxLength = 0;
    Line lines[2];
};

} // namespace plenth
