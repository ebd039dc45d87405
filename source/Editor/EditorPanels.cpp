// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
// What the window says: the loudness readouts, the status line that guides the user, and
// the painting of the header and the deck.
#include "Editor.h"
#include "EditorLayout.h"

namespace plenth
{
using namespace layout;

namespace
{
    // CharPointer_UTF8 is needed because juce::String takes a plain char* as ASCII, and these
    // three bytes are one character.
    const juce::String dash { juce::CharPointer_UTF8 ("\xe2\x80\x94") };

    /** The value to the nearest tenth, halves away from zero (a stream would round them to
        even): -14.25 reads -14.3. */
    juce::String oneDecimal (double value) { return juce::String (std::round (value * 10.0) / 10.0, 1); }

    // Strictly below lowestValidLoudness counts as no reading and shows the dash; the limit itself
    // is still printed as a number.
    juce::String loudnessReadout (float lufs)
    {
        return lufs < lowestValidLoudness ? dash : oneDecimal (lufs) + " LUFS";
    }

    /** Minutes and seconds heard, as 1:05 (no hours field). */
    juce::String heardTime (int seconds)
    {
        // 65 s gives 65 / 60 = 1 and 65 % 60 = 5, padded to "05": 1:05. Minutes run on past 59, so
        // 3725 s reads 62:05.
        return juce::String (seconds / 60) + ":" + juce::String (seconds % 60).paddedLeft ('0', 2);
    }

    /** The readouts' captions and their heights in the deck. */
    struct Readout
    {
        const char* caption;
        int y;
    };
    // Each entry needs 31 pixels, a 12-pixel caption, a gap of 1 and an 18-pixel value, so the
    // step of 38 leaves 7 free.
    constexpr std::array<Readout, 3> readouts { { { "SHORT-TERM  IN > OUT", 32 }, { "INTEGRATED OUT", 70 }, { "TRUE PEAK", 108 } } };
} // namespace

// Builds all texts first, then compares them with those of the last call, so an unchanged window
// asks for no repaint of its texts. The constructor calls it once before the timer starts, so the
// first paint already has texts.
void Editor::refresh()
{
    const auto readouts = display.readouts();
    shortTermText = loudnessReadout (readouts.inputShortTerm) + juce::String (juce::CharPointer_UTF8 ("  \xe2\x86\x92  "))
                    + loudnessReadout (readouts.outputShortTerm);
    integratedText = loudnessReadout (readouts.outputIntegrated);
    truePeakText = readouts.truePeakMax < -100.0f ? dash : oneDecimal (readouts.truePeakMax) + " dBTP";

    const Params params = processor.currentParams();
    const Learned known = processor.learned();
    const double learned = known.in;
    // The cast drops the fraction: 59.9 s is still "Listening", and the loudness appears from 60 s
    // on.
    const int seconds = (int) known.seconds;
    const juce::String heard = heardTime (seconds);
    // The first true case wins. Match comes first and hides the learning messages, which is why
    // matchStatus has its own case for a track not heard yet.
    if (params.match)
        statusText = matchStatus (known, readouts.matchDb);
    else if (! (learned > lowestValidLoudness))
        statusText = "Press play in your DAW: KOV Plenth listens to your track while it plays. Then pour the watering can over the garden.";
    else if (seconds <= 59)
        statusText = "Listening, heard " + heard + ". Play the whole song once so it knows how loud it is overall.";
    else if (params.water < 0.005f)
        statusText = "Your track: " + oneDecimal (learned) + " LUFS (heard " + heard + "). Water it to plenth the master.";
    else
        statusText = "Your track: " + oneDecimal (learned) + " LUFS (heard " + heard + "). Aiming for " + oneDecimal (targetLufs (known, params)) + " LUFS.";

    // every column finished since the last tick and the one still open, so no peak is lost
    float peak = readouts.openColumnPeak;
    meterColumns.readSince (DisplayFeed::ringSize, [&peak] (const DisplayFeed::Column& c)
                            { peak = std::max (peak, c.outputPeak); });
    // the meter falls with the garden's time, however often the window refreshes
    const double now = garden.getModel().time;
    // Takes the time elapsed since the last call, not the clock: if the garden's time has not
    // moved, the difference is 0.
    meter.setLevel (peak, now - meterFellAt);
    meterFellAt = now;
    // only what changed is drawn again
    if (shortTermText != shown[0] || integratedText != shown[1] || truePeakText != shown[2])
        surface.repaint (loudnessColumn());
    // Tested apart from the readouts, because the heard time changes this text every second while
    // learning.
    if (statusText != shown[3])
        surface.repaint (statusLine());
    // Must stay after both comparisons; stored earlier, the texts would always match and nothing
    // would be repainted.
    shown = { shortTermText, integratedText, truePeakText, statusText };
}

juce::String Editor::matchStatus (const Learned& known, float matchDb) const
{
    if (! (known.in > lowestValidLoudness))
        return "Match does nothing yet: press play in your DAW, and once KOV Plenth has heard your track, Before and After play equally loud.";

    // Below 0.05 the value would round to "0.0 dB down"; from 0.05 it reads 0.1.
    if (std::abs (matchDb) < 0.05f)
        return "Match: Before and After are equally loud already.";
    // The sign picks the side and the number is shown without it: -2.34 reads "Before 2.3 dB
    // down".
    return juce::String ("Match: ") + (matchDb > 0.0f ? "After " : "Before ") + oneDecimal (std::abs (matchDb))
           + " dB down, so you hear the difference, not the loudness";
}

juce::String Editor::seedDescription() const
{
    const auto& seed = seedAt ((int) processor.state.getRawParameterValue (pid::seed)->load());
    return juce::String (seed.name) + ": " + juce::String ((int) seed.lufs) + " LUFS, " + seed.description
           + ". The flowers bloom in the seed's colour at 100 %.";
}

// Drawn into the cached plate, so anything here that can change must also be part of the key in
// paintSurface, or the old picture stays.
void Editor::paintPlate (juce::Graphics& g)
{
    const int d = deckR.getY();
    g.fillAll (theme::colour::bg);
    theme::drawHeader (g, windowWidth, logo.get(), "Plenth", juce::String (juce::CharPointer_UTF8 ("Water your master  \xc2\xb7  free")));
    theme::drawPlate (g, deckR.toFloat(), 8.0f);
    for (const auto& s : sections)
        theme::drawSectionTitle (g, s.title, juce::Rectangle<int> (s.x, d + 10, s.width, 16).toFloat());
    g.setFont (theme::body (12.5f, false));
    g.setColour (theme::colour::textDim);
    g.drawFittedText (seedDescription(), seedDescriptionArea(), juce::Justification::topLeft, 2);
    g.setFont (theme::caption (9.5f));
    g.setColour (theme::colour::textFaint);
    for (const auto& r : readouts)
        g.drawText (r.caption, 874, d + r.y, 170, 12, juce::Justification::centredLeft, false);
}

void Editor::paintSurface (juce::Graphics& g)
{
    const int d = deckR.getY();
    // The key is the seed's index and the logo's address; a change in either redraws the plate.
    // The physical pixel scale keeps it sharp at other window sizes.
    plate.paint (g, g.getInternalContext().getPhysicalPixelScaleFactor(), { 0.0f, 0.0f, (float) windowWidth, (float) windowHeight },
                 std::make_pair ((int) processor.state.getRawParameterValue (pid::seed)->load(), logo.get()), [this] (juce::Graphics& p)
                 { paintPlate (p); });

    g.setFont (theme::body (12.5f, false));
    g.setColour (theme::colour::text.withAlpha (0.85f));
    // This box must stay inside statusLine(), the only area refresh repaints for a new status.
    g.drawFittedText (statusText, { 30, d + 120, 588, 34 }, juce::Justification::centredLeft, 2);

    // Same order as readouts, since one index picks both the value and its height.
    const juce::String* values[] = { &shortTermText, &integratedText, &truePeakText };
    g.setFont (theme::display (13.5f, false));
    g.setColour (theme::colour::text);
    for (size_t i = 0; i < readouts.size(); ++i)
        g.drawText (*values[i], 874, d + readouts[i].y + 13, 170, 18, juce::Justification::centredLeft, true);
}

} // namespace plenth
