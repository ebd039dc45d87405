// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

/** How the product sounds: every number that shapes the master, with its unit, in one
    place. "Water" below is the Water amount up to 100 % (0..1), "over" the part above 100 %
    scaled to 0..1 at Water's top, "sun" the Sun amount (-1..1). Changing any of these changes every
    render, so the mastering tests will say so. */
#include "Controls.h"

#include <algorithm>

namespace plenth::voicing
{

// Water
// from the seed's Water to the top, as a fraction of Water
constexpr double overWaterRange = (controls::water.high - controls::waterAtTheSeed) / 100.0;
constexpr double overWaterBoostLu = 4.5;         // extra target loudness at the top
constexpr double controlSmoothingSeconds = 0.05; // Water and over-watering follow the knob

/** How far Water (a fraction: 1.0 is 100 %) goes past 100 %: 0 up to 100 %, 1 at the top. */
constexpr float overWatering (float water) noexcept { return std::max ((water - 1.0f) / (float) overWaterRange, 0.0f); }

// Make-up gain
constexpr double minGainDb = -24.0, maxGainDb = 30.0;
constexpr double gainSlewDbPerSecond = 4.0;
constexpr double gainSmoothingSeconds = 0.4; // per-sample glide onto each chunk's gain
constexpr double mixSmoothingSeconds = 0.02; // Before/After crossfade

// Learning
constexpr double activityThreshold = 1.0e-6; // mean square of -60 dBFS: below it nothing is learned
constexpr double lossMemorySeconds = 300.0;  // each level of the loss curve forgets with this time constant
constexpr double lossBlockSeconds = 0.1;     // one loss measurement for each 100 ms block heard
constexpr double lossSettleSeconds = 10.0;   // a restored loss stands this long
constexpr double maxLossDb = 20.0;
constexpr double lossInputGateLufs = -60.0; // quieter passages teach nothing about the loss
// While a part is heard for the first time, the master's loudness so far stays within this of its aim
constexpr double firstHearingAllowanceLu = 0.2;
constexpr double firstHearingReleaseDbPerSecond = 1.0;     // the hold lets go this fast; it takes hold at once
constexpr double firstHearingReleaseOverDbPerSecond = 0.2; // and this fast while the master so far is over its aim
constexpr double firstHearingPowerSeconds = 0.02;          // the loudness it reads of the master, over about this long
constexpr double firstHearingStepSeconds = 0.01;           // it decides, and the learning tells sound from silence, once a step

// Tone (Audio EQ Cookbook sections)
constexpr double highPassHz = 22.0;      // fourth order: two identical sections
constexpr double highPassTwiceQ = 1.414; // alpha = sin(w) / (2 Q): Q = 0.707
constexpr double mudCutHz = 300.0;
constexpr double mudCutTwiceQ = 2.0; // peaking section, Q = 1
constexpr double mudCutDbPerWater = -1.2;
constexpr double lowShelfHz = 90.0;
constexpr double lowShelfDbPerWater = 1.0, lowShelfDbPerSun = -1.5; // times Water
constexpr double highShelfHz = 9000.0;
constexpr double highShelfDbPerWater = 1.5, highShelfDbPerSun = 2.5; // times Water

// Compressor: ratio 1 / (1 - slope) with slope = 1 - 1 / (1 + slopePerWater * water + over)
constexpr double compressorSlopePerWater = 0.6;
constexpr double compressorThresholdAboveTargetLu = 8.0;
constexpr double compressorReferenceLufs = -18.0; // before anything is learned and no input is heard
constexpr double compressorInputGateLufs = -60.0; // the input's short-term counts above this
constexpr double compressorAttackSeconds = 0.03;
constexpr double compressorReleaseSeconds = 0.25;
constexpr double compressorDetectorSeconds = 0.01;
constexpr double compressorKneeHalfWidthDb = 4.0;
constexpr double compressorLevelOffsetDb = 3.0; // a sine's mean square sits 3 dB under its peak

// Saturation: tanh (drive * x) / drive, mixed in by the amount
constexpr float saturationDrive = 1.4f;
constexpr float saturationPerWater = 0.35f, saturationPerOver = 0.4f;

// Limiter
constexpr float limiterCeiling = 0.89f; // -1.01 dBTP
constexpr double limiterLookaheadSeconds = 0.0015;
constexpr int limiterMinLookaheadSamples = 8; // at the lowest sample rates
// The detector's target as a fraction of the ceiling (-0.18 dB). Four points per sample read a
// peak between them up to 0.05 dB low, the moving gain reshapes the waveform between samples,
// and content above 0.46 of the sample rate, which no short filter reads fully, adds overshoot
// of its own: measured on hard-limited songs by ffmpeg's meter, this keeps them under -1 dBTP.
constexpr float limiterDetectorMargin = 0.98f;
constexpr double limiterReleaseSeconds = 0.08;

// Match (only what the user hears while comparing; never a render)
constexpr double matchSmoothingSeconds = 0.5; // the turn-down follows its measurement

// Display
constexpr double columnSeconds = 0.04; // one display column every 40 ms

} // namespace plenth::voicing
