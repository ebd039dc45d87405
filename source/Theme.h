// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Theme/Fonts.h"
#include "Theme/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The dark hardware look: palette, fonts, drawing primitives and the look-and-feel. */
namespace plenth::theme
{

//==============================================================================
// Drawing primitives: stateless, message thread. They leave the context's colour and font
// changed.

void drawFocusRing (juce::Graphics&, juce::Rectangle<float> area, float cornerSize);
void drawPlate (juce::Graphics&, juce::Rectangle<float> area, float cornerSize);
void drawLcd (juce::Graphics&, juce::Rectangle<float> area, float cornerSize);
void drawEngraved (juce::Graphics&, const juce::String& text, juce::Rectangle<float> area, juce::Justification, float textHeight);
void drawSectionTitle (juce::Graphics&, const juce::String& title, juce::Rectangle<float> area);
void drawScanlines (juce::Graphics&, juce::Rectangle<float> area, float cornerSize);
void drawLed (juce::Graphics&, juce::Point<float> centre, float radius, juce::Colour, bool isOn);
void drawKnob3D (juce::Graphics&, juce::Rectangle<float> area, float proportion, float startAngle, float endAngle,
                 juce::Colour tint, bool isHighlighted, bool isDimmed, bool isBipolar);
void drawHeader (juce::Graphics&, int width, juce::Drawable* logo, const juce::String& title, const juce::String& subtitle);

/** The measurements drawKnob3D works from, for an area. */
struct KnobGeometry
{
    explicit KnobGeometry (juce::Rectangle<float> area);

    juce::Point<float> centre;
    float outerRadius, trackWidth, arcRadius, bodyRadius;
    bool isBig; // a dot instead of a pointer line, a heavier track and shadow

    float glowWidth() const { return 2.4f * trackWidth; }
    float pointerThickness() const { return juce::jlimit (1.6f, 2.4f, 0.09f * bodyRadius); }
    bool hasBody() const { return bodyRadius >= 5.0f; }
};

/** What a slider's value box says when hovered. */
inline const juce::String valueBoxTooltip { "Click to type a value" };

/** Where a tooltip of this text goes for a mouse at mouse, within parentArea. */
juce::Rectangle<int> tooltipBounds (const juce::String& text, juce::Point<int> mouse, juce::Rectangle<int> parentArea);

//==============================================================================
/** The editor's look-and-feel. Components steer it through their properties "tint" (ARGB as
    an integer), "bipolar", "dim", "lcd" and "primary". */
class LookAndFeel : public juce::LookAndFeel_V4
{
public:
    LookAndFeel();
    ~LookAndFeel() override;

    void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height, bool isScrollbarVertical,
                        int thumbStartPosition, int thumbSize, bool isMouseOver, bool isMouseDown) override;
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    juce::Font getPopupMenuFont() override;
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW, int buttonH,
                       juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void drawLabel (juce::Graphics&, juce::Label&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;
    juce::Slider::SliderLayout getSliderLayout (juce::Slider&) override;
    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos, juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;
    void drawCornerResizer (juce::Graphics&, int w, int h, bool isMouseOver, bool isMouseDragging) override;
    std::unique_ptr<juce::LowLevelGraphicsContext> createGraphicsContext (const juce::Image&, juce::Point<int> origin,
                                                                          const juce::RectangleList<int>& clip) override;
};

} // namespace plenth::theme
