// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#include "Plot.h"
#include "NewFile.h"
#include "Platform.h"

#include "Engine/Params.h"
#include "Theme/Fonts.h"
#include "Theme/Palette.h"

#include <filesystem>

namespace plenth::master::plot
{
namespace
{
    float xFor (double seconds, double duration)
    {
        return (float) (chartLeft + seconds / std::max (duration, 1.0e-3) * (chartRight - chartLeft));
    }

    void drawGrid (juce::Graphics& g, double duration)
    {
        g.setFont (theme::body (13.0f, false));
        for (double db = topDb; db >= bottomDb; db -= 6.0)
        {
            g.setColour (theme::colour::groove);
            g.fillRect (chartLeft, yFor (db), chartRight - chartLeft, 1);
            g.setColour (theme::colour::textDim);
            g.drawText (juce::String ((int) db), 0, yFor (db) - 8, chartLeft - 10, 16, juce::Justification::centredRight);
        }

        // a time mark every 10, 30 or 60 s, whichever gives at most twelve
        double step = 10.0;
        for (double candidate : { 10.0, 30.0, 60.0, 300.0 })
            if (step = candidate; duration / step <= 12.0)
                break;
        for (double t = 0.0; t <= duration; t += step)
        {
            const auto x = (int) xFor (t, duration);
            g.setColour (theme::colour::groove);
            g.fillRect (x, chartTop, 1, chartBottom - chartTop);
            g.setColour (theme::colour::textDim);
            const int minutes = (int) t / 60, seconds = (int) t % 60;
            g.drawText (juce::String (minutes) + ":" + juce::String (seconds).paddedLeft ('0', 2), x - 30, chartBottom + 8, 60, 16,
                        juce::Justification::centred);
        }
    }

    void drawCurve (juce::Graphics& g, const std::vector<double>& shortTerm, double duration, const juce::Colour& colour)
    {
        juce::Path path;
        bool drawing = false;
        for (size_t i = 0; i < shortTerm.size(); ++i)
        {
            if (shortTerm[i] <= lowestValidLoudness)
            {
                drawing = false;
                continue;
            }
            const float x = xFor ((double) (i + 1) * Measurement::shortTermHopSeconds, duration);
            const auto y = (float) yFor (shortTerm[i]);
            if (drawing)
                path.lineTo (x, y);
            else
                path.startNewSubPath (x, y);
            drawing = true;
        }
        g.setColour (colour);
        g.strokePath (path, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    void drawLevelLine (juce::Graphics& g, double db, const juce::Colour& colour)
    {
        g.setColour (colour);
        g.fillRect (chartLeft, yFor (db) - 1, chartRight - chartLeft, 2);
    }

    /** The label sits above its line's right end on a plate of the background, so that a
        curve passing there does not run through the text. */
    void drawLevelLabel (juce::Graphics& g, double db, const juce::Colour& colour, const juce::String& label)
    {
        const auto font = theme::body (13.0f, true);
        const int textWidth = (int) std::ceil (font.getStringWidthFloat (label));
        const juce::Rectangle<int> plate (chartRight - 5 - textWidth - 6, yFor (db) - 20, textWidth + 6, 16);
        g.setColour (backgroundColour());
        g.fillRect (plate);
        g.setColour (colour);
        g.setFont (font);
        g.drawText (label, plate.withTrimmedRight (3), juce::Justification::centredRight);
    }
} // namespace

const juce::Colour& backgroundColour() { return theme::colour::bg; }
const juce::Colour& beforeColour() { return theme::colour::textFaint; }
const juce::Colour& afterColour() { return theme::colour::wave; }
const juce::Colour& targetColour() { return theme::colour::accent; }
const juce::Colour& ceilingColour() { return theme::colour::clip; }

juce::Image draw (const std::string& title, const Measurement& before, const Measurement& after, double targetLufs, double ceilingDb)
{
    juce::Image image (juce::Image::RGB, width, height, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.fillAll (backgroundColour());

    const double duration = (double) std::max (before.shortTerm.size(), after.shortTerm.size()) * Measurement::shortTermHopSeconds;
    g.setColour (theme::colour::text);
    g.setFont (theme::display (22.0f, true));
    g.drawText (title, chartLeft, 14, chartRight - chartLeft, 28, juce::Justification::centredLeft);
    g.setFont (theme::body (14.0f, false));
    g.setColour (beforeColour());
    g.drawText ("before", chartRight - 200, 22, 90, 18, juce::Justification::centredRight);
    g.setColour (afterColour());
    g.drawText ("after", chartRight - 90, 22, 90, 18, juce::Justification::centredRight);
    g.setColour (theme::colour::textDim);
    g.drawText ("short-term loudness, LUFS", chartLeft, 44, 300, 18, juce::Justification::centredLeft);

    drawGrid (g, duration);
    drawLevelLine (g, ceilingDb, ceilingColour());
    drawLevelLine (g, targetLufs, targetColour());
    drawCurve (g, before.shortTerm, duration, beforeColour());
    drawCurve (g, after.shortTerm, duration, afterColour());
    drawLevelLabel (g, ceilingDb, ceilingColour(), "true-peak ceiling " + juce::String (ceilingDb, 1) + " dBTP");
    drawLevelLabel (g, targetLufs, targetColour(), "target " + juce::String (targetLufs, 0) + " LUFS");
    return image;
}

bool writePng (const std::string& path, const juce::Image& image, bool replace, RunFiles& runFiles, const std::string& what, std::string& error)
{
    juce::MemoryOutputStream png;
    if (! juce::PNGImageFormat().writeImageToStream (image, png))
    {
        error = "cannot make the picture " + path;
        return false;
    }
    return writeNewFile (
        path, replace, runFiles, what, [&] (NewFile& file)
        {
                             const bool written = writeAll (file.descriptor(), png.getData(), png.getDataSize());
                             if (! written)
                                 error = "cannot write " + path;
                             return written; },
        error);
}

} // namespace plenth::master::plot
