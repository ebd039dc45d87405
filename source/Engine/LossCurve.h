// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "LoudnessMeter.h"

namespace plenth
{

//==============================================================================
/** How much loudness the stages after the make-up gain (tone, compressor, saturation,
    limiter) take from a passage, by how loud the passage reaches them: learned block by block
    while a track plays, so the make-up can foresee what a gain it has not yet applied will
    lose. The compressor's threshold follows the target, so levels are taken over the target.
    Fixed-size storage: it lives in the engine and learns on the audio thread. */
class LossCurve
{
public:
    static constexpr double lowestLu = -40.0; // levels over the target, the ends of the curve
    static constexpr double highestLu = 24.0;
    static constexpr double binWidthLu = 1.0;
    static constexpr int bins = (int) ((highestLu - lowestLu) / binWidthLu);

    /** What the stages' loss depends on besides the level over the target: the smoothed Water,
        over-watering and Sun, and the target itself (the saturation and the limiter take by
        the level in the signal, not over the target). */
    struct Settings
    {
        float water = 0.0f, over = 0.0f, sun = 0.0f;
        double targetLufs = NoLoudness;
    };

    void clear() noexcept;
    /** Learns that a passage which came to the stages levelLu over the target lost lossDb,
        heardSeconds into the programme, with the stages set as settings; each level remembers
        what it heard for memorySeconds, and what it heard at other settings hardly at all. */
    void add (double levelLu, double lossDb, const Settings& settings, double heardSeconds, double memorySeconds) noexcept;
    /** The loss of a passage that comes to the stages levelLu over the target, dB: interpolated
        between the levels heard, held beyond the quietest and the loudest. */
    double lossAt (double levelLu) const noexcept;

private:
    /** Keeps 1 % of what each level learned, if the stages are now set otherwise. */
    void forgetOtherSettings (const Settings& settings) noexcept;
    void updateTable() noexcept;

    double ratioSum[bins] {}; // the power ratio kept, after over before, times its weight
    double weight[bins] {};
    double lastHeard[bins] {};
    double heardLossDb[bins] {}; // each heard bin's own loss: its ratio, which forgetting keeps
    double table[bins] {};       // every bin's loss in dB, filled in between and beyond the bins heard
    Settings heardAt;
};

/** The make-up gain in dB, within the gain's range, at which the programme whose blocks heard
    holds measures aimLufs (gated, as BS.1770 measures it) after the stages that curve
    describes, for a target of targetLufs; the search starts at guessDb. */
double makeUpForLoudness (const LoudnessMeter& heard, const LossCurve& curve, double targetLufs, double aimLufs, double guessDb) noexcept;

} // namespace plenth
