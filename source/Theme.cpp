// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#include "Theme.h"

#include "Theme/ScreenContext.h"

namespace plenth::theme
{
namespace
{
    juce::Colour tintOf (juce::Component& c, juce::Colour fallback)
    {
        const auto& tint = c.getProperties()["tint"];
        return tint.isVoid() ? fallback : juce::Colour ((juce::uint32) (juce::int64) tint);
    }

    bool isSet (juce::Component& c, const char* property)
    {
        return (bool) c.getProperties()[property];
    }

    // A component's bounds with its 1-pixel outline on pixel centres.
    juce::Rectangle<float> outlineArea (juce::Component& c)
    {
        return c.getLocalBounds().toFloat().reduced (0.5f);
    }

    // A button's face: its fill, then, when on, a wash of the tint and a tinted outline, else a
    // groove outline.
    void drawSurface (juce::Graphics& g, juce::Rectangle<float> b, float corner, juce::Colour fill, juce::Colour tint,
                      bool isOn, float washAlpha, float outlineAlpha)
    {
        g.setColour (fill);
        g.fillRoundedRectangle (b, corner);
        if (isOn)
        {
            g.setColour (tint.withAlpha (washAlpha));
            g.fillRoundedRectangle (b, corner);
        }
        g.setColour (isOn ? tint.withAlpha (outlineAlpha) : colour::groove);
        g.drawRoundedRectangle (b, corner, 1.0f);
    }

    constexpr float tooltipMaxTextWidth = 296.0f;
} // namespace

//==============================================================================
void drawFocusRing (juce::Graphics& g, juce::Rectangle<float> area, float cornerSize)
{
    g.setColour (colour::focus.withAlpha (0.9f));
    g.drawRoundedRectangle (area.reduced (0.5f), cornerSize, 1.5f);
}

void drawPlate (juce::Graphics& g, juce::Rectangle<float> area, float cornerSize)
{
    const float corner = std::max (cornerSize, 10.0f);
    g.setColour (colour::plate);
    g.fillRoundedRectangle (area, corner);
    g.setColour (colour::groove);
    g.drawRoundedRectangle (area.reduced (0.5f), corner, 1.0f);
}

void drawLcd (juce::Graphics& g, juce::Rectangle<float> area, float cornerSize)
{
    g.setGradientFill (juce::ColourGradient (colour::lcdLine.darker (0.35f), area.getX(), area.getY(),
                                             colour::lcd, area.getX(), area.getBottom(), false));
    g.fillRoundedRectangle (area, cornerSize);
    g.setColour (colour::groove);
    g.drawRoundedRectangle (area.reduced (0.5f), cornerSize, 1.0f);
}

void drawEngraved (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, juce::Justification justification, float textHeight)
{
    g.setFont (caption (std::min (textHeight, 10.5f)));
    g.setColour (colour::textFaint.brighter (0.25f));
    g.drawText (text.toUpperCase(), area, justification, false);
}

void drawSectionTitle (juce::Graphics& g, const juce::String& title, juce::Rectangle<float> area)
{
    const auto font = caption (10.0f);
    const auto text = title.toUpperCase();
    const float textWidth = font.getStringWidthFloat (text);
    const auto box = area.withSizeKeepingCentre (textWidth + 16.0f, 16.0f);

    g.setFont (font);
    g.setColour (colour::textDim);
    g.drawText (text, box, juce::Justification::centred, false);

    // hairlines stop 6 pixels short of the text box on either side
    const float y = std::round (box.getY() + 8.0f);
    g.setColour (colour::groove);
    g.fillRect (area.getX(), y, std::max (0.0f, box.getX() - 6.0f - area.getX()), 1.0f);
    g.fillRect (box.getRight() + 6.0f, y, std::max (0.0f, area.getRight() - box.getRight() - 6.0f), 1.0f);
}

void drawScanlines (juce::Graphics& g, juce::Rectangle<float> area, float cornerSize)
{
    juce::Graphics::ScopedSaveState saved (g);
    juce::Path clip;
    clip.addRoundedRectangle (area, cornerSize);
    g.reduceClipRegion (clip);
    const float sheenHeight = std::max (0.0f, 0.4f * area.getHeight());
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.035f), area.getX(), area.getY(),
                                             juce::Colours::white.withAlpha (0.0f), area.getX(), area.getY() + sheenHeight, false));
    g.fillRect (area.withHeight (sheenHeight));
}

void drawLed (juce::Graphics& g, juce::Point<float> centre, float radius, juce::Colour c, bool isOn)
{
    const auto lamp = juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (centre);
    if (isOn)
    {
        g.setColour (c.withAlpha (0.3f));
        g.fillEllipse (lamp.expanded (0.8f * radius));
        g.setColour (c);
    }
    else
    {
        g.setColour (colour::textFaint.withAlpha (0.45f));
    }
    g.fillEllipse (lamp);
}

//==============================================================================
KnobGeometry::KnobGeometry (juce::Rectangle<float> area)
    : centre (area.getCentre())
{
    const float side = std::min (area.getWidth(), area.getHeight());
    outerRadius = std::max (0.0f, side - 4.0f) / 2.0f;
    isBig = outerRadius > 60.0f;
    trackWidth = isBig ? 6.0f : juce::jlimit (2.5f, 3.4f, 0.09f * outerRadius);
    arcRadius = outerRadius - trackWidth / 2.0f - 1.0f;
    bodyRadius = arcRadius - trackWidth / 2.0f - std::max (3.0f, 0.1f * outerRadius);
}

void drawKnob3D (juce::Graphics& g, juce::Rectangle<float> area, float proportion, float startAngle, float endAngle,
                 juce::Colour tint, bool isHighlighted, bool isDimmed, bool isBipolar)
{
    const KnobGeometry k (area);
    const float cx = k.centre.x, cy = k.centre.y;
    const float alpha = isDimmed ? 0.35f : 1.0f;
    const juce::PathStrokeType stroke (k.trackWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    const auto arc = [&] (float from, float to)
    {
        juce::Path p;
        p.addCentredArc (cx, cy, k.arcRadius, k.arcRadius, 0.0f, from, to, true);
        return p;
    };

    g.setColour (colour::groove); // the track ignores dimming
    g.strokePath (arc (startAngle, endAngle), stroke);

    const float angle = startAngle + proportion * (endAngle - startAngle);
    const float origin = isBipolar ? startAngle + 0.5f * (endAngle - startAngle) : startAngle;
    const auto valueColour = isDimmed ? colour::textFaint : tint;
    if (std::abs (angle - origin) > 0.001f)
    {
        const auto valueArc = arc (std::min (angle, origin), std::max (angle, origin));
        g.setColour (valueColour.withAlpha (0.22f * alpha));
        g.strokePath (valueArc, juce::PathStrokeType (k.glowWidth(), juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        g.setGradientFill (juce::ColourGradient (valueColour.withAlpha (alpha), cx - k.outerRadius, cy + k.outerRadius,
                                                 valueColour.brighter (0.35f).withAlpha (alpha), cx + k.outerRadius, cy - k.outerRadius, false));
        g.strokePath (valueArc, stroke);
    }

    if (! k.hasBody())
        return; // a very small knob is only track and arc

    const float b = k.bodyRadius;
    const auto bodyBounds = juce::Rectangle<float> (2.0f * b, 2.0f * b).withCentre (k.centre);
    const float shadowGrowth = k.isBig ? 3.0f : 1.0f, shadowDrop = k.isBig ? 4.0f : 2.0f;
    g.setColour (juce::Colours::black.withAlpha (0.35f));
    g.fillEllipse (bodyBounds.expanded (shadowGrowth).translated (0.0f, shadowDrop));

    g.setGradientFill (juce::ColourGradient (colour::plateHi.brighter (isHighlighted ? 0.12f : 0.06f), cx, cy - b,
                                             colour::plate, cx, cy + b, false));
    g.fillEllipse (bodyBounds);
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.drawEllipse (bodyBounds, 1.0f);
    g.setColour (juce::Colours::white.withAlpha (0.06f));
    g.drawEllipse (bodyBounds.reduced (1.5f), 1.0f);

    const auto along = [&] (float distance)
    { return k.centre.getPointOnCircumference (distance, angle); };
    if (k.isBig)
    {
        g.setColour (valueColour.withAlpha (alpha));
        g.fillEllipse (juce::Rectangle<float> (8.0f, 8.0f).withCentre (along (b - 12.0f)));
    }
    else
    {
        g.setColour ((isDimmed ? colour::textFaint : colour::text).withAlpha (alpha));
        g.drawLine (juce::Line<float> (along (0.35f * b), along (0.85f * b)), k.pointerThickness());
    }
}

void drawHeader (juce::Graphics& g, int width, juce::Drawable* logo, const juce::String& title, const juce::String& subtitle)
{
    constexpr int headerHeight = 56;
    g.setColour (headerColour);
    g.fillRect (0, 0, width, headerHeight);
    g.setColour (colour::groove);
    g.fillRect (0, headerHeight - 1, width, 1);

    if (logo != nullptr)
        logo->drawWithin (g, { 18.0f, 13.0f, 76.0f, 30.0f }, juce::RectanglePlacement::xLeft | juce::RectanglePlacement::yMid, 1.0f);

    g.setColour (colour::text);
    g.setFont (display (24.0f, true));
    g.drawText (title.toUpperCase(), juce::Rectangle<int> (102, 10, 360, 26), juce::Justification::centredLeft, false);
    g.setColour (colour::textFaint);
    g.setFont (caption (9.5f));
    g.drawText (subtitle.toUpperCase(), juce::Rectangle<int> (102, 34, 360, 12), juce::Justification::centredLeft, false);
}

juce::Rectangle<int> tooltipBounds (const juce::String& text, juce::Point<int> mouse, juce::Rectangle<int> parentArea)
{
    const float textWidth = body (12.5f, false).getStringWidthFloat (text);
    const int lines = std::max (1, (int) std::ceil (textWidth / tooltipMaxTextWidth));
    const int w = std::min ((int) textWidth, (int) tooltipMaxTextWidth) + 24;
    const int h = 17 * lines + 12;
    const int x = mouse.x > parentArea.getCentreX() ? mouse.x - w - 12 : mouse.x + 18;
    return juce::Rectangle<int> (x, mouse.y + 18, w, h).constrainedWithin (parentArea);
}

//==============================================================================
LookAndFeel::LookAndFeel()
{
    using namespace colour;
    const std::pair<int, juce::Colour> colourTable[] = {
        { juce::ResizableWindow::backgroundColourId, bg },
        { juce::Label::textColourId, text },
        { juce::Slider::textBoxTextColourId, text },
        { juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack },
        { juce::Slider::textBoxBackgroundColourId, juce::Colours::transparentBlack },
        { juce::Slider::textBoxHighlightColourId, focus.withAlpha (0.4f) },
        { juce::TextEditor::textColourId, text },
        { juce::TextEditor::backgroundColourId, plateHi },
        { juce::TextEditor::highlightColourId, accent.withAlpha (0.4f) },
        { juce::TextEditor::focusedOutlineColourId, accent },
        { juce::CaretComponent::caretColourId, accent },
        { juce::ComboBox::backgroundColourId, plateHi },
        { juce::ComboBox::textColourId, text },
        { juce::ComboBox::outlineColourId, groove },
        { juce::ComboBox::arrowColourId, textDim },
        { juce::PopupMenu::backgroundColourId, plate },
        { juce::PopupMenu::textColourId, text },
        { juce::PopupMenu::headerTextColourId, textFaint },
        { juce::PopupMenu::highlightedBackgroundColourId, plateHi.brighter (0.15f) },
        { juce::PopupMenu::highlightedTextColourId, juce::Colours::white },
        { juce::TextButton::textColourOffId, text },
        { juce::TextButton::textColourOnId, juce::Colours::white },
        { juce::TooltipWindow::backgroundColourId, plateHi },
        { juce::TooltipWindow::textColourId, text },
        { juce::TooltipWindow::outlineColourId, groove },
        { juce::ListBox::backgroundColourId, juce::Colours::transparentBlack },
        { juce::ScrollBar::thumbColourId, plateHi },
        { juce::AlertWindow::backgroundColourId, plate },
        { juce::AlertWindow::textColourId, text },
        { juce::AlertWindow::outlineColourId, groove },
    };
    for (const auto& [id, c] : colourTable)
        setColour (id, c);

    // any text drawn with the default font is Inter Regular too
    setDefaultSansSerifTypeface (body (12.0f, false).getTypefacePtr());
}

LookAndFeel::~LookAndFeel() = default;

void LookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar&, int x, int y, int width, int height, bool isScrollbarVertical,
                                 int thumbStartPosition, int thumbSize, bool isMouseOver, bool)
{
    const auto thumb = isScrollbarVertical ? juce::Rectangle<int> (x + 2, thumbStartPosition, width - 4, thumbSize)
                                           : juce::Rectangle<int> (thumbStartPosition, y + 2, thumbSize, height - 4);
    g.setColour (isMouseOver ? colour::textFaint : colour::plateHi.brighter (0.1f));
    g.fillRoundedRectangle (thumb.toFloat(), 2.5f);
}

void LookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool isHighlighted, bool isDown)
{
    const auto b = outlineArea (button);
    const float corner = std::min (0.3f * b.getHeight(), 6.0f);
    const auto tint = tintOf (button, colour::accent);

    if (isSet (button, "primary"))
    {
        g.setGradientFill (juce::ColourGradient (tint.brighter (isHighlighted ? 0.2f : 0.08f), b.getX(), b.getY(),
                                                 tint.darker (isDown ? 0.45f : 0.3f), b.getX(), b.getBottom(), false));
        g.fillRoundedRectangle (b, corner);
        g.setColour (juce::Colours::white.withAlpha (0.18f));
        g.drawLine (b.getX() + corner, b.getY() + 0.8f, b.getRight() - corner, b.getY() + 0.8f, 1.0f);
    }
    else
    {
        auto fill = colour::plateHi;
        if (isHighlighted)
            fill = fill.brighter (0.08f);
        if (isDown)
            fill = fill.darker (0.1f);
        drawSurface (g, b, corner, fill, tint, button.getToggleState(), 0.2f, 0.75f);
    }

    if (button.hasKeyboardFocus (true))
        drawFocusRing (g, b, corner);
}

juce::Font LookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    return uiBold (std::min (0.46f * (float) buttonHeight, 12.5f));
}

void LookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const bool isPrimary = isSet (button, "primary");
    juce::Colour c;
    if (button.isEnabled())
        c = (button.getToggleState() || isPrimary) ? juce::Colours::white : colour::textDim;
    else
        c = isPrimary ? juce::Colours::white.withAlpha (0.75f) : colour::textFaint;

    g.setFont (getTextButtonFont (button, button.getHeight()));
    g.setColour (c);
    g.drawFittedText (button.getButtonText(), button.getLocalBounds().reduced (6, 0), juce::Justification::centred, 1, 0.85f);
}

void LookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool isHighlighted, bool)
{
    const auto b = outlineArea (button);
    const float corner = 0.5f * b.getHeight(); // a pill
    const bool isOn = button.getToggleState();
    const auto tint = tintOf (button, colour::accent);

    drawSurface (g, b, corner, isHighlighted ? colour::plateHi.brighter (0.05f) : colour::plateHi, tint, isOn, 0.16f, 0.7f);

    drawLed (g, { b.getX() + 13.0f, b.getY() + corner }, 3.5f, tint, isOn);

    g.setFont (caption (std::min (0.42f * b.getHeight(), 10.5f)));
    g.setColour (isOn ? colour::text : colour::textDim);
    const auto textArea = juce::Rectangle<float>::leftTopRightBottom (std::round (b.getX() + 24.0f), b.getY(),
                                                                      std::round (b.getRight() - 6.0f), b.getBottom());
    g.drawFittedText (button.getButtonText().toUpperCase(), textArea.toNearestInt(), juce::Justification::centredLeft, 1, 0.8f);

    if (button.hasKeyboardFocus (true))
        drawFocusRing (g, b, corner);
}

void LookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor&)
{
    g.setColour (colour::plateHi);
    g.fillRoundedRectangle (0.5f, 0.5f, std::max (0.0f, width - 1.0f), std::max (0.0f, height - 1.0f), 4.0f);
}

void LookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    g.setColour (editor.hasKeyboardFocus (true) ? colour::accent : colour::groove);
    g.drawRoundedRectangle (0.5f, 0.5f, std::max (0.0f, width - 1.0f), std::max (0.0f, height - 1.0f), 4.0f, 1.0f);
}

void LookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.fillAll (findColour (juce::PopupMenu::backgroundColourId));
    g.setColour (colour::plateHi.brighter (0.1f));
    g.drawRect (0, 0, width, height, 1);
}

juce::Font LookAndFeel::getPopupMenuFont() { return body (13.5f, false); }

void LookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    const juce::Rectangle<float> a (0.5f, 0.5f, std::max (0.0f, width - 1.0f), std::max (0.0f, height - 1.0f));
    g.setColour (colour::plateHi);
    g.fillRoundedRectangle (a, 6.0f);
    g.setColour (colour::groove);
    g.drawRoundedRectangle (a, 6.0f, 1.0f);

    const float x = a.getRight() - 14.0f, y = a.getCentreY();
    juce::Path arrow;
    arrow.addTriangle (x - 4.0f, y - 2.0f, x + 4.0f, y - 2.0f, x, y + 3.0f);
    g.setColour (colour::textDim);
    g.fillPath (arrow);

    if (box.hasKeyboardFocus (false))
        drawFocusRing (g, a, 6.0f);
}

juce::Font LookAndFeel::getComboBoxFont (juce::ComboBox&) { return body (13.5f, true); }

void LookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    if (! isSet (label, "lcd") || label.isBeingEdited())
    {
        LookAndFeel_V4::drawLabel (g, label);
        return;
    }
    // an LCD read-out: no box, the text fitted and centred
    g.setFont (label.getFont());
    g.setColour (label.findColour (juce::Label::textColourId));
    g.drawFittedText (label.getText(), label.getLocalBounds().reduced (2, 0), juce::Justification::centred, 1, 0.9f);
}

void LookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                    float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    const juce::Rectangle<int> area (x, y, width, height);
    drawKnob3D (g, area.toFloat(), sliderPos, rotaryStartAngle, rotaryEndAngle, tintOf (slider, colour::accent),
                slider.isMouseOverOrDragging(), isSet (slider, "dim"), isSet (slider, "bipolar"));

    if (slider.hasKeyboardFocus (true))
    {
        const int side = std::min (width, height);
        drawFocusRing (g, area.withSizeKeepingCentre (side, side).toFloat(), (float) side / 2.0f);
    }
}

juce::Label* LookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    auto* box = LookAndFeel_V4::createSliderTextBox (slider);
    box->setFont (display (13.0f, false));
    box->setJustificationType (juce::Justification::centred);
    box->setColour (juce::Label::textColourId, slider.findColour (juce::Slider::textBoxTextColourId));
    box->setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    box->setColour (juce::Label::outlineColourId, juce::Colours::transparentBlack);
    box->setColour (juce::TextEditor::backgroundColourId, colour::plateHi);
    box->setColour (juce::TextEditor::outlineColourId, colour::accent);
    box->setColour (juce::TextEditor::focusedOutlineColourId, colour::accent);
    box->getProperties().set ("lcd", true);
    box->setTooltip (valueBoxTooltip);
    return box;
}

juce::Slider::SliderLayout LookAndFeel::getSliderLayout (juce::Slider& slider)
{
    constexpr int boxHeight = 20, maxBoxWidth = 90;
    const auto bounds = slider.getLocalBounds();
    const int stripHeight = std::min (boxHeight, bounds.getHeight());
    const int stripTop = bounds.getBottom() - stripHeight;
    const int boxWidth = std::min (bounds.getWidth(), maxBoxWidth);

    juce::Slider::SliderLayout layout;
    layout.textBoxBounds = { bounds.getX() + (bounds.getWidth() - boxWidth) / 2, stripTop + (stripHeight - boxHeight) / 2, boxWidth, boxHeight };
    const int remaining = bounds.getHeight() - stripHeight;
    layout.sliderBounds = bounds.withHeight (remaining - std::min (2, remaining));
    return layout;
}

juce::Rectangle<int> LookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos, juce::Rectangle<int> parentArea)
{
    return tooltipBounds (tipText, screenPos, parentArea);
}

void LookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    g.setColour (colour::plateHi);
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 6.0f);
    g.setColour (colour::groove.brighter (0.2f));
    g.drawRoundedRectangle (0.5f, 0.5f, width - 1.0f, height - 1.0f, 6.0f, 1.0f);
    g.setColour (colour::text);
    g.setFont (body (12.5f, false));
    g.drawFittedText (text, { 10, 5, std::max (0, width - 20), std::max (0, height - 10) }, juce::Justification::centredLeft, 4);
}

void LookAndFeel::drawCornerResizer (juce::Graphics& g, int w, int h, bool, bool isMouseDragging)
{
    g.setColour (isMouseDragging ? colour::accent : colour::textFaint);
    for (float d : { 3.0f, 6.0f, 9.0f })
        g.drawLine ((float) w - 1.0f - d, (float) h - 1.0f, (float) w - 1.0f, (float) h - 1.0f - d, 1.0f);
}

std::unique_ptr<juce::LowLevelGraphicsContext> LookAndFeel::createGraphicsContext (const juce::Image& image, juce::Point<int> origin,
                                                                                   const juce::RectangleList<int>& clip)
{
    return screenContext (image, origin, clip);
}

} // namespace plenth::theme
