// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#include "Widgets.h"

#include "Theme.h"

namespace plenth::ui
{
namespace
{
    // The id must name a parameter of state: the assertion runs in debug builds alone, and the
    // pointer is dereferenced either way.
    juce::RangedAudioParameter& parameterFor (juce::AudioProcessorValueTreeState& state, const juce::String& id)
    {
        auto* p = state.getParameter (id);
        jassert (p != nullptr); // the IDs are the plug-in's own
        return *p;
    }

    // Fractions of the travel rather than parameter units, so a step turns the knob equally far
    // whatever the range or skew.
    constexpr double keyStep = 0.01, fineKeyStep = 0.001, pageStep = 0.1;
} // namespace

//==============================================================================
ParamSlider::ParamSlider (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId)
    : juce::Slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxBelow)
    , parameter (parameterFor (state, parameterId))
{
    // Comes first because the attachment gives the slider the parameter's range, which the values
    // set below and the Home and End keys refer to.
    attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (state, parameterId, *this);
    setTextBoxIsEditable (true);
    // getDefaultValue() is a 0 to 1 proportion while the slider works in plain values, hence the
    // conversion. A click with Alt resets as well, and keyPressed() reads this value back for
    // Delete and Backspace.
    setDoubleClickReturnValue (true, parameter.convertFrom0to1 (parameter.getDefaultValue()), juce::ModifierKeys::altModifier);
    setWantsKeyboardFocus (true);
    // Pixels of drag that cover the full range.
    setMouseDragSensitivity (220);
    setScrollWheelEnabled (true);
    setPopupMenuEnabled (false);
    // Angles run clockwise from twelve o'clock: 225 to 495 degrees is a 270 degree sweep with its
    // gap at the bottom; true stops a drag at the ends.
    setRotaryParameters (1.25f * juce::MathConstants<float>::pi, 2.75f * juce::MathConstants<float>::pi, true);
    setTitle (parameter.getName (64));
    setTooltip (parameter.getName (64) + juce::String::fromUTF8 ("  \xc2\xb7  drag, scroll or type a value  \xc2\xb7  double-click resets"));
    keepValueBoxTooltip();
}

void ParamSlider::lookAndFeelChanged()
{
    // The base class goes first, since it replaces the value box; a tooltip set before would go
    // with the old box.
    juce::Slider::lookAndFeelChanged();
    keepValueBoxTooltip();
}

void ParamSlider::keepValueBoxTooltip()
{
    // The slider has no accessor for its value box, so it is found by type among the children;
    // without a box nothing happens.
    for (auto* child : getChildren())
        if (auto* box = dynamic_cast<juce::Label*> (child))
            box->setTooltip (theme::valueBoxTooltip);
}

void ParamSlider::stepProportion (double delta)
{
    // The sum is clamped before it becomes a value again: from 0.995 a step of 0.01 ends at 1.0,
    // not beyond the range.
    const double proportion = juce::jlimit (0.0, 1.0, valueToProportionOfLength (getValue()) + delta);
    setValue (proportionOfLengthToValue (proportion), juce::sendNotificationSync);
}

bool ParamSlider::keyPressed (const juce::KeyPress& key)
{
    const int code = key.getKeyCode();
    // Shift refines the arrows alone; the Page keys keep their 0.1.
    const double step = key.getModifiers().isShiftDown() ? fineKeyStep : keyStep;

    if (code == juce::KeyPress::upKey || code == juce::KeyPress::rightKey)
        stepProportion (step);
    else if (code == juce::KeyPress::downKey || code == juce::KeyPress::leftKey)
        stepProportion (-step);
    else if (code == juce::KeyPress::pageUpKey)
        stepProportion (pageStep);
    else if (code == juce::KeyPress::pageDownKey)
        stepProportion (-pageStep);
    else if (code == juce::KeyPress::homeKey)
        setValue (getMinimum(), juce::sendNotificationSync);
    else if (code == juce::KeyPress::endKey)
        setValue (getMaximum(), juce::sendNotificationSync);
    else if (code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey)
        setValue (getDoubleClickReturnValue(), juce::sendNotificationSync);
    else if (code == juce::KeyPress::returnKey)
        showTextBox();
    else
        return juce::Slider::keyPressed (key);
    // The key counts as used even when the value is already at its end, so it does not travel on
    // to the parent.
    return true;
}

//==============================================================================
Knob::Knob (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId, const juce::String& caption,
            juce::Colour tint, bool isBipolar)
    : slider (state, parameterId)
    , captionText (caption)
{
    // The colour goes in as a 64-bit number because an opaque ARGB value does not fit a signed
    // 32-bit int: 0xffe0673f is 4292896575.
    slider.getProperties().set ("tint", (juce::int64) tint.getARGB());
    slider.getProperties().set ("bipolar", isBipolar);
    addAndMakeVisible (slider);
}

void Knob::setDimmed (bool shouldBeDimmed)
{
    // A property that was never set reads as false, so a first call with false returns here too.
    if ((bool) slider.getProperties()["dim"] == shouldBeDimmed)
        return;
    slider.getProperties().set ("dim", shouldBeDimmed);
    // the value box copies this colour when the slider rebuilds it
    slider.setColour (juce::Slider::textBoxTextColourId, shouldBeDimmed ? theme::colour::textFaint : theme::colour::text);
    // Setting a property does not by itself mark the slider for painting.
    slider.repaint();
}

void Knob::paint (juce::Graphics& g)
{
    theme::drawEngraved (g, captionText, { 0.0f, 0.0f, (float) getWidth(), (float) std::min (15, getHeight()) },
                         juce::Justification::centred, 10.5f);
}

void Knob::resized()
{
    // The caption has the top 15 pixels and the slider starts at 16: a knob 116 high leaves it
    // 100. Below 16 the slider gets no height rather than a negative one.
    slider.setBounds (getLocalBounds().withTrimmedTop (std::min (16, getHeight())));
}

//==============================================================================
Selector::Selector (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId, juce::StringArray labels)
    : parameter (parameterFor (state, parameterId))
    , attachment (
          parameter, [this] (float v)
          { valueChanged (v); },
          nullptr)
{
    for (int i = 0; i < labels.size(); ++i)
    {
        auto* button = buttons.add (std::make_unique<juce::TextButton> (labels[i]));
        button->setClickingTogglesState (false); // the lit button follows the parameter only
        button->setWantsKeyboardFocus (true);
        button->setTitle (parameter.getName (64) + ": " + labels[i]);
        // The index is the parameter's plain value. The click goes out as one complete gesture and
        // comes back through valueChanged(), which lights the button.
        button->onClick = [this, i]
        { attachment.setValueAsCompleteGesture ((float) i); };
        addAndMakeVisible (button);
    }
    // Has to follow the loop, because valueChanged() can light just the buttons that exist by
    // then.
    attachment.sendInitialUpdate();
}

void Selector::valueChanged (float value)
{
    current = juce::roundToInt (value);
    // No notification, or lighting a button would count as a click and write to the parameter
    // again.
    for (int i = 0; i < buttons.size(); ++i)
        buttons[i]->setToggleState (i == current, juce::dontSendNotification);
    if (onChange)
        onChange (current);
}

void Selector::resized()
{
    const auto bounds = getLocalBounds();
    // At least 1, so the divisions below hold without buttons.
    const int n = std::max (1, buttons.size());
    for (int i = 0; i < buttons.size(); ++i)
    {
        if (horizontal)
        {
            // Whole pixels: three buttons in a width of 100 get cells of 33, each button 31 wide
            // with a pixel free on both sides, and the last pixel stays empty.
            const int cell = bounds.getWidth() / n;
            buttons[i]->setBounds (bounds.getX() + i * cell + 1, bounds.getY(), std::max (0, cell - 2), bounds.getHeight());
        }
        else
        {
            const int cell = bounds.getHeight() / n;
            buttons[i]->setBounds (bounds.getX(), bounds.getY() + i * cell + 1, bounds.getWidth(), std::max (0, cell - 2));
        }
    }
}

//==============================================================================
void LedMeter::setLevel (float peak, double seconds)
{
    constexpr float floorDb = -60.0f, emptyDb = -48.0f, spanDb = 51.0f, fallPerFrame = 0.015f;
    // Zero has no logarithm and takes the floor directly. A peak of 0.5 is -6.02 dB, which becomes
    // (-6.02 + 48) / 51 = 0.823 below.
    const float db = peak > 0.0f ? std::max (floorDb, 20.0f * std::log10 (peak)) : floorDb;
    const float target = juce::jlimit (0.0f, 1.0f, (db - emptyDb) / spanDb);
    const float fall = fallPerFrame * (float) (seconds * 60.0);
    const float candidate = std::max (shownLevel - fall, target); // up at once, down slowly
    if (std::abs (candidate - shownLevel) > 0.001f)
    {
        // drawn again only when a segment lights or goes out
        const bool looksDifferent = litSegments (candidate) != litSegments (shownLevel);
        // Stored even when the picture stays the same, so small falls add up over several calls
        // until a segment goes out.
        shownLevel = candidate;
        if (looksDifferent)
            repaint();
    }
}

int LedMeter::litSegments (float level)
{
    int lit = 0;
    while (lit < numSegments && level >= ((float) (lit + 1) - 0.5f) / (float) numSegments)
        ++lit;
    return lit;
}

bool LedMeter::isLit (int segment) const
{
    return segment <= litSegments (shownLevel);
}

// Segments count upwards while y grows downwards. At a height of 104 the inside is 98 and the
// pitch 7: segment 1 starts at y 95, segment 14 at y 4, each 5 high with 2 between them.
juce::Rectangle<float> LedMeter::segmentBounds (int segment) const
{
    const auto b = getLocalBounds().toFloat();
    const float innerHeight = std::max (0.0f, b.getHeight() - 6.0f);
    const float pitch = innerHeight / (float) numSegments;
    return { b.getX() + 3.0f, b.getY() + 3.0f + innerHeight - (float) segment * pitch + 1.0f, std::max (0.0f, b.getWidth() - 6.0f), pitch - 2.0f };
}

void LedMeter::paint (juce::Graphics& g)
{
    theme::drawLcd (g, getLocalBounds().toFloat(), 3.0f);
    for (int segment = 1; segment <= numSegments; ++segment)
    {
        juce::Colour lit = theme::colour::wave;
        // The top segment is tested first, as it is above 10 too.
        if (segment == numSegments)
            lit = theme::colour::clip;
        else if (segment > 10)
            lit = theme::colour::amber;
        g.setColour (isLit (segment) ? lit : theme::colour::groove.brighter (0.15f));
        g.fillRoundedRectangle (segmentBounds (segment), 1.0f);
    }
}

} // namespace plenth::ui
