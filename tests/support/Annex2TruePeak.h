// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace plenth::test
{

/** The true-peak meter of ITU-R BS.1770 Annex 2, as broadcast meters and ffmpeg's ebur128
    filter measure: 4x oversampling by the recommendation's 48-tap polyphase filter, in double
    precision, starting from silence. Written apart from the product's detector on purpose. */
class Annex2TruePeak
{
public:
    /** Linear true peak of all channels, the buffer taken as following silence. */
    static double peak (const juce::AudioBuffer<float>& buffer)
    {
        constexpr int taps = 12;
        double best = 0.0;
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        {
            const float* x = buffer.getReadPointer (ch);
            const int n = buffer.getNumSamples();
            // output k of phase p: sum over j of coefficient j times the input j samples before k
            for (int k = 0; k < n; ++k)
                for (const auto& phase : phases)
                {
                    double y = 0.0;
                    for (int j = 0; j < taps; ++j)
                        if (const int i = k - j; i >= 0 && i < n)
                            y += phase[(size_t) j] * x[i];
                    best = std::max (best, std::abs (y));
                }
        }
        return best;
    }

    static double peakDb (const juce::AudioBuffer<float>& buffer) { return 20.0 * std::log10 (peak (buffer)); }

private:
    static constexpr std::array<std::array<double, 12>, 4> phases { {
        { 0.0017089843750, 0.0109863281250, -0.0196533203125, 0.0332031250000, -0.0594482421875, 0.1373291015625,
          0.9721679687500, -0.1022949218750, 0.0476074218750, -0.0266113281250, 0.0148925781250, -0.0083007812500 },
        { -0.0291748046875, 0.0292968750000, -0.0517578125000, 0.0891113281250, -0.1665039062500, 0.4650878906250,
          0.7797851562500, -0.2003173828125, 0.1015625000000, -0.0582275390625, 0.0330810546875, -0.0189208984375 },
        { -0.0189208984375, 0.0330810546875, -0.0582275390625, 0.1015625000000, -0.2003173828125, 0.7797851562500,
          0.4650878906250, -0.1665039062500, 0.0891113281250, -0.0517578125000, 0.0292968750000, -0.0291748046875 },
        { -0.0083007812500, 0.0148925781250, -0.0266113281250, 0.0476074218750, -0.1022949218750, 0.9721679687500,
          0.1373291015625, -0.0594482421875, 0.0332031250000, -0.0196533203125, 0.0109863281250, 0.0017089843750 },
    } };
};

} // namespace plenth::test
