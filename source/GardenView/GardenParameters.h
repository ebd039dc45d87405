// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "GardenModel.h"
#include "Processor/Parameters.h"

namespace plenth
{

/** The garden's controls: the plug-in's parameters, Water written as host gestures. */
class GardenParameters : public GardenModel::Controls
{
public:
    explicit GardenParameters (juce::AudioProcessorValueTreeState& s)
        : water (*s.getParameter (pid::water))
        , waterValue (*s.getRawParameterValue (pid::water))
        , seedValue (*s.getRawParameterValue (pid::seed))
        , sunValue (*s.getRawParameterValue (pid::sun))
        , matchValue (*s.getRawParameterValue (pid::match))
    {
    }

    float waterPercent() const override { return waterValue.load(); }
    int seed() const override { return (int) seedValue.load(); }
    bool isMatched() const override { return matchValue.load() > 0.5f; }
    /** Sun, -1 (darker) .. 1 (brighter). */
    float sunAmount() const { return sunValue.load() / 100.0f; }
    void beginPour() override { water.beginChangeGesture(); }
    void setWaterPercent (float percent) override { water.setValueNotifyingHost (water.convertTo0to1 (percent)); }
    void endPour() override { water.endChangeGesture(); }

private:
    juce::RangedAudioParameter& water;
    // raw values, looked up once, so no frame searches for them by ID
    std::atomic<float>& waterValue;
    std::atomic<float>& seedValue;
    std::atomic<float>& sunValue;
    std::atomic<float>& matchValue;
};

} // namespace plenth
