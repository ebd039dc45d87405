// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

/** The editor's controls, bound to the plug-in's parameters, and its output meter. They know
    nothing of the engine; the look-and-feel draws them. All on the message thread. */
namespace plenth::ui
{

/** A rotary slider bound to one parameter, with keyboard control and typed entry. */
class ParamSlider : public juce::Slider
{
public:
    ParamSlider (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId);

    /** Arrows step 1 % of the travel (0.1 % with Shift), Page keys 10 %, Home and End go to
        the ends, Delete and Backspace to the default, Return opens the value box. */
    bool keyPressed (const juce::KeyPress&) override;
    /** Moves the value by delta, a fraction of the travel. */
    void stepProportion (double delta);
    /** The slider rebuilds its value box here (colour changes included) and gives it its own
        tooltip; the box keeps the look-and-feel's. */
    void lookAndFeelChanged() override;

private:
    void keepValueBoxTooltip();

    juce::RangedAudioParameter& parameter;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
};

/** An engraved caption above a ParamSlider, in a tint, optionally bipolar or dimmed. */
class Knob : public juce::Component
{
public:
    Knob (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId, const juce::String& caption,
          juce::Colour tint, bool isBipolar);

    /** Greys the knob out, or back in; it still responds. */
    void setDimmed (bool shouldBeDimmed);
    ParamSlider& getSlider() { return slider; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    ParamSlider slider;
    juce::String captionText;
};

/** One text button per choice of a parameter, exactly one lit. */
class Selector : public juce::Component
{
public:
    Selector (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId, juce::StringArray labels);

    /** Lights the button for a parameter value; the attachment calls it. */
    void valueChanged (float value);
    void resized() override;

    juce::TextButton& getButton (int index) { return *buttons[index]; }

    std::function<void (int)> onChange; // called with the new index once the buttons show it
    bool horizontal = false;            // side by side rather than stacked

private:
    juce::RangedAudioParameter& parameter;
    juce::ParameterAttachment attachment;
    juce::OwnedArray<juce::TextButton> buttons;
    int current = 0;
};

/** A 14-segment LED level meter on an LCD panel, from -48 to +3 dBFS, with a falling hold. */
class LedMeter : public juce::Component
{
public:
    static constexpr int numSegments = 14;

    /** Takes the peak since the last call, linear (1.0 = 0 dBFS), seconds after it: the lit
        height rises at once and falls 0.015 in each sixtieth of a second. */
    void setLevel (float peak, double seconds = 1.0 / 60.0);
    /** The lit height, 0 to 1. */
    float getShownLevel() const { return shownLevel; }
    /** Whether segment (1 at the bottom to 14 at the top) is lit. */
    bool isLit (int segment) const;
    /** Where segment (1 to 14) is drawn. */
    juce::Rectangle<float> segmentBounds (int segment) const;

    void paint (juce::Graphics&) override;

private:
    /** How many segments the lit height lights. */
    static int litSegments (float level);

    float shownLevel = 0.0f;
};

} // namespace plenth::ui
