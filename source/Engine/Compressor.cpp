// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#include "Compressor.h"
#include "Voicing.h"

#include <cmath>

namespace plenth
{
namespace
{
    constexpr double kneeHalfWidthDb = voicing::compressorKneeHalfWidthDb;
    constexpr double levelOffsetDb = voicing::compressorLevelOffsetDb;
    // Inside the knee the reduction is slope * (over + h)^2 / (4 h): it meets 0 at -h and the
    // straight line (over * slope) at +h with the same slope.
    constexpr double kneeCurvature = 1.0 / (4.0 * kneeHalfWidthDb);
} // namespace
//==============================================================================
void Compressor::prepare (double sampleRate) noexcept
{
    attack = std::exp (-1.0 / (voicing::compressorAttackSeconds * sampleRate));
    release = std::exp (-1.0 / (voicing::compressorReleaseSeconds * sampleRate));
    envelopeCoefficient = std::exp (-1.0 / (voicing::compressorDetectorSeconds * sampleRate));
}

void Compressor::reset() noexcept
{
    envelope = reduction = 0.0;
}

void Compressor::setThreshold (double newReferenceLufs, double newSlope) noexcept
{
    referenceLufs = newReferenceLufs;
    slope = newSlope;
    // the envelope below which the level is under the knee, so no log is needed to know it
    kneeStartPower = std::pow (10.0, (referenceLufs - levelOffsetDb - kneeHalfWidthDb) / 10.0);
}

double Compressor::track (float y0, float y1) noexcept
{
    const double power = std::max ((double) y0 * y0, (double) y1 * y1);
    envelope = envelopeCoefficient * envelope + (1.0 - envelopeCoefficient) * power;

    double wanted = 0.0;
    if (envelope + 1.0e-12 > kneeStartPower)
    {
        constexpr double tenOverLn10 = 4.3429448190325182765;
        const double overDb = tenOverLn10 * std::log (envelope + 1.0e-12) + levelOffsetDb - referenceLufs;
        if (overDb > kneeHalfWidthDb)
            wanted = overDb * slope;
        else if (overDb > -kneeHalfWidthDb)
            wanted = slope * (overDb + kneeHalfWidthDb) * (overDb + kneeHalfWidthDb) * kneeCurvature;
    }

    const double c = wanted > reduction ? attack : release;
    reduction = c * reduction + (1.0 - c) * wanted;
    return reduction;
}

} // namespace plenth
