// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#include "LossCurve.h"
#include "Voicing.h"

#include <algorithm>
#include <cmath>

namespace plenth
{
void LossCurve::clear() noexcept
{
    *this = {};
}

void LossCurve::add (double levelLu, double lossDb, const Settings& settings, double heardSeconds, double memorySeconds) noexcept
{
    if (! (std::isfinite (levelLu) && std::isfinite (lossDb)))
        return;
    forgetOtherSettings (settings);
    const int bin = std::clamp ((int) std::floor ((levelLu - lowestLu) / binWidthLu), 0, bins - 1);
    const double kept = std::exp (-std::max (heardSeconds - lastHeard[bin], 0.0) / memorySeconds);
    ratioSum[bin] = ratioSum[bin] * kept + dbToPower (-lossDb);
    weight[bin] = weight[bin] * kept + 1.0;
    lastHeard[bin] = heardSeconds;
    heardLossDb[bin] = -10.0 * std::log10 (ratioSum[bin] / weight[bin]);
    updateTable();
}

void LossCurve::forgetOtherSettings (const Settings& settings) noexcept
{
    // Each level then takes its next measurement almost whole; a level not heard again keeps
    // what it had, the best guess there is. The target's step is coarse because below 100 %
    // the target follows the loudness learned, which moves while a track is first heard.
    constexpr float settingsStep = 0.01f;
    constexpr double targetStepLu = 0.5, keptAcrossSettings = 0.01;
    const bool isOtherwise = std::abs (settings.water - heardAt.water) > settingsStep || std::abs (settings.over - heardAt.over) > settingsStep
                             || std::abs (settings.sun - heardAt.sun) > settingsStep
                             || std::abs (settings.targetLufs - heardAt.targetLufs) > targetStepLu;
    if (! isOtherwise)
        return;
    for (int i = 0; i < bins; ++i)
    {
        ratioSum[i] *= keptAcrossSettings; // the ratio, and so the table, stays as it was
        weight[i] *= keptAcrossSettings;
    }
    heardAt = settings;
}

void LossCurve::updateTable() noexcept
{
    // The bins heard, joined by straight lines, and held flat past the ends.
    int previous = -1;
    for (int i = 0; i < bins; ++i)
    {
        if (! (weight[i] > 0.0))
            continue;
        table[i] = heardLossDb[i];
        if (previous < 0)
            std::fill (table, table + i, table[i]);
        else
            for (int j = previous + 1; j < i; ++j)
                table[j] = table[previous] + (table[i] - table[previous]) * (j - previous) / (i - previous);
        previous = i;
    }
    if (previous >= 0)
        std::fill (table + previous + 1, table + bins, table[previous]);

    // A louder passage never comes out quieter: the loss grows by at most the level. Noisy
    // measurements of a crushed passage could say otherwise, and the make-up would then have
    // more than one gain that lands the programme.
    for (int i = 1; i < bins; ++i)
        table[i] = std::min (table[i], table[i - 1] + binWidthLu);
}

double LossCurve::lossAt (double levelLu) const noexcept
{
    const double position = std::clamp ((levelLu - lowestLu) / binWidthLu - 0.5, 0.0, (double) (bins - 1));
    const int below = std::min ((int) position, bins - 2);
    const double along = position - below;
    return table[below] + (table[below + 1] - table[below]) * along;
}

double makeUpForLoudness (const LoudnessMeter& heard, const LossCurve& curve, double targetLufs, double aimLufs, double guessDb) noexcept
{
    const auto overAim = [&] (double gainDb)
    {
        const double lufs = heard.integratedShifted ([&] (double blockLufs)
                                                     { return gainDb - curve.lossAt (blockLufs + gainDb - targetLufs); });
        return (lufs > lowestValidLoudness ? lufs : lowestValidLoudness) - aimLufs;
    };
    const auto withinRange = [] (double db)
    { return std::clamp (db, voicing::minGainDb, voicing::maxGainDb); };
    constexpr double toleranceLu = 0.005, toleranceDb = 0.001;

    // The programme's loudness never falls as the gain rises (see the curve's table), so the
    // gain that lands it is bracketed from the guess outwards, then found by false position.
    double below = withinRange (guessDb), belowMiss = overAim (below);
    if (std::abs (belowMiss) <= toleranceLu)
        return below;
    const double direction = belowMiss < 0.0 ? 1.0 : -1.0;
    double step = std::max (std::abs (belowMiss), 0.5);
    double above = withinRange (below + direction * step), aboveMiss = overAim (above);
    while ((aboveMiss < 0.0) == (belowMiss < 0.0))
    {
        if (above == below)
            return above; // the aim lies beyond the gain's range: its end is the nearest
        below = above;
        belowMiss = aboveMiss;
        step *= 2.0;
        above = withinRange (below + direction * step);
        aboveMiss = overAim (above);
    }

    // Illinois: the end that stays put has its miss halved, so neither end stalls.
    int keptEnd = 0;
    for (int round = 0; round < 16 && std::abs (above - below) > toleranceDb; ++round)
    {
        const double g = above - aboveMiss * (above - below) / (aboveMiss - belowMiss), miss = overAim (g);
        if (std::abs (miss) <= toleranceLu)
            return g;
        if ((miss < 0.0) == (aboveMiss < 0.0))
        {
            above = g;
            aboveMiss = miss;
            belowMiss *= keptEnd == -1 ? 0.5 : 1.0;
            keptEnd = -1;
        }
        else
        {
            below = g;
            belowMiss = miss;
            aboveMiss *= keptEnd == 1 ? 0.5 : 1.0;
            keptEnd = 1;
        }
    }
    return std::abs (aboveMiss) < std::abs (belowMiss) ? above : below;
}

} // namespace plenth
