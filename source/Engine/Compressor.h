// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace plenth
{

//==============================================================================
/** Soft-knee feed-forward compressor, linked over both channels, with a threshold the
    caller sets per chunk. */
class Compressor
{
public:
    void prepare (double sampleRate) noexcept;
    void reset() noexcept;

    /** Sets the threshold (LUFS) and the fraction of the overshoot removed, per chunk. */
    void setThreshold (double referenceLufs, double slope) noexcept;
    /** Follows this sample pair; returns the gain reduction in dB it calls for. */
    double track (float y0, float y1) noexcept;

private:
    // coefficients
    double attack = 0.0, release = 0.0, envelopeCoefficient = 0.0;
    double referenceLufs = 0.0, slope = 0.0, kneeStartPower = 0.0;
    // running state
    double envelope = 0.0, reduction = 0.0;
};

} // namespace plenth
