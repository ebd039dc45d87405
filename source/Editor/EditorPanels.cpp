// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
// What the window says: the loudness readouts, the status line that guides the user, and
// the painting of the header and the deck.
#include "Editor.h"
#include "EditorLayout.h"
#include "Engine/StreamingServices.h"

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

    /** A gain as the user reads it: "-5.0 dB", "+4.0 dB", "0.0 dB". */
    juce::String gainText (double db)
    {
        if (std::abs (db) < 0.05)
            return "0.0 dB";
        return (db > 0.0 ? "+" : "") + oneDecimal (db) + " dB";
    }

    /** The readouts' captions, their places in the deck and how wide they are. */
    struct Readout
    {
        const char* caption;
        int x, y, width;
    };
    constexpr std::array<Readout, 3> readoutRows { { { "SHORT-TERM  IN > OUT", 874, 32, 170 }, { "INTEGRATED OUT", 874, 70, 170 }, { "TRUE PEAK", 874, 108, 84 } } };
    /** The streaming service's figure, beside the true peak: its name is the caption. */
    constexpr Readout serviceReadout { "", 962, 108, 84 };

    /** What the service plays the master at: the gain, once the master's loudness is measured. */
    double serviceGainDb (const StreamingService& service, const DisplayFeed::Readouts& r)
    {
        return streamingGainDb (service, r.outputIntegrated, r.truePeakMax);
    }

    /** The seed whose target is nearest the service's, the quieter of two as near. */
    int seedNearest (double lufs)
    {
        int best = 0;
        for (int i = 1; i < numSeeds; ++i)
            if (std::abs (seedAt (i).lufs - lufs) < std::abs (seedAt (best).lufs - lufs))
                best = i;
        return best;
    }
} // namespace

void Editor::refresh()
{
    const auto readouts = display.readouts();
    shortTermText = loudnessReadout (readouts.inputShortTerm) + juce::String (juce::CharPointer_UTF8 ("  \xe2\x86\x92  "))
                    + loudnessReadout (readouts.outputShortTerm);
    integratedText = loudnessReadout (readouts.outputIntegrated);
    truePeakText = readouts.truePeakMax < -100.0f ? dash : oneDecimal (readouts.truePeakMax) + " dBTP";

    const Params params = processor.currentParams();
    if (const auto way = matchWayLabel (params.matchWay); matchWayButton.getButtonText() != way)
        matchWayButton.setButtonText (way); // a project loaded, or the way clicked
    const auto& service = streamingServiceAt (params.streamingService);
    serviceName = juce::String (service.name).toUpperCase();
    streamingText = readouts.outputIntegrated > lowestValidLoudness ? gainText (serviceGainDb (service, readouts)) : dash;

    const Learned known = processor.learned();
    const double learned = known.in;
    const int seconds = (int) known.seconds;
    const juce::String heard = heardTime (seconds);
    const auto streamed = streamedStatus (params, readouts);
    if (params.match)
        statusText = matchStatus (known, params, readouts);
    else if (! (learned > lowestValidLoudness))
        statusText = "Press play in your DAW: KOV Plenth listens to your track while it plays. Then pour the watering can over the garden.";
    else if (seconds <= 59)
        statusText = "Listening, heard " + heard + ". Play the whole song once so it knows how loud it is overall.";
    else if (params.water < 0.005f)
        statusText = "Your track: " + oneDecimal (learned) + " LUFS (heard " + heard + "). Water it to plenth the master.";
    else if (streamed.isNotEmpty())
        statusText = streamed;
    else
        statusText = "Your track: " + oneDecimal (learned) + " LUFS (heard " + heard + "). Aiming for " + oneDecimal (targetLufs (known, params)) + " LUFS.";

    // every column finished since the last tick and the one still open, so no peak is lost
    float peak = readouts.openColumnPeak;
    meterColumns.readSince (DisplayFeed::ringSize, [&peak] (const DisplayFeed::Column& c)
                            { peak = std::max (peak, c.outputPeak); });
    // the meter falls with the garden's time, however often the window refreshes
    const double now = garden.getModel().time;
    meter.setLevel (peak, now - meterFellAt);
    meterFellAt = now;
    // only what changed is drawn again
    if (shortTermText != shown[0] || integratedText != shown[1] || truePeakText != shown[2] || serviceName != shown[4] || streamingText != shown[5])
        surface.repaint (loudnessColumn());
    if (statusText != shown[3])
        surface.repaint (statusLine());
    shown = { shortTermText, integratedText, truePeakText, statusText, serviceName, streamingText };
}

juce::String Editor::matchStatus (const Learned& known, const Params& params, const DisplayFeed::Readouts& readouts) const
{
    const bool isStreamed = params.matchWay == MatchWay::asStreamed;
    const juce::String service = streamingServiceAt (params.streamingService).name;
    if (! (known.in > lowestValidLoudness))
        return "Match does nothing yet: press play in your DAW, and once KOV Plenth has heard your track, Before and After play "
               + (isStreamed ? "as " + service + " plays them." : juce::String ("equally loud."));

    if (isStreamed)
        return "As streamed on " + service + ": Before " + gainText (readouts.matchBeforeDb) + ", After " + gainText (readouts.matchAfterDb)
               + ", as its listeners will hear them";
    const float matchDb = readouts.matchBeforeDb - readouts.matchAfterDb;
    if (std::abs (matchDb) < 0.05f)
        return "Match: Before and After are equally loud already.";
    return juce::String ("Match: ") + (matchDb > 0.0f ? "After " : "Before ") + oneDecimal (std::abs (matchDb))
           + " dB down, so you hear the difference, not the loudness";
}

juce::String Editor::streamedStatus (const Params& params, const DisplayFeed::Readouts& readouts) const
{
    const auto& service = streamingServiceAt (params.streamingService);
    const double gain = serviceGainDb (service, readouts);
    // within half a dB the service plays it as it is, near enough: a master that landed on a
    // target of the service's loudness is not said to be louder for a rounding
    if (! (readouts.outputIntegrated > lowestValidLoudness) || gain > -0.5)
        return {};
    const auto quieter = juce::String (service.name) + " will play this " + oneDecimal (-gain) + " dB quieter";
    // where the master would lose less to the service's turn-down: the seed nearest its
    // target, or, at that seed already, no more Water than the seed's target takes
    const int nearest = seedNearest (service.targetLufs);
    if (params.seed != nearest)
        return quieter + ": at " + seedAt (nearest).name + " it would keep its punch";
    if (params.water > controls::waterAtTheSeed / 100.0 + 0.0005)
        return quieter + ": at 100 % Water it would keep its punch";
    return quieter;
}

juce::String Editor::streamingTooltip() const
{
    const auto readouts = display.readouts();
    juce::String tip = "How each streaming service plays this master (turned to its loudness; the quiet only as far as its peaks allow):";
    for (const auto& service : streamingServices())
        tip << "\n"
            << service.name << " "
            << (readouts.outputIntegrated > lowestValidLoudness ? gainText (serviceGainDb (service, readouts)) : dash) << " (" << oneDecimal (service.targetLufs)
            << " LUFS)";
    return tip + "\nClick for the next service. Their rules change: checked " + streamingServices().front().checked + ".";
}

juce::String Editor::seedDescription() const
{
    const auto& seed = seedAt ((int) processor.state.getRawParameterValue (pid::seed)->load());
    return juce::String (seed.name) + ": " + juce::String ((int) seed.lufs) + " LUFS, " + seed.description
           + ". The flowers bloom in the seed's colour at 100 %.";
}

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
    for (const auto& r : readoutRows)
        g.drawText (r.caption, r.x, d + r.y, r.width, 12, juce::Justification::centredLeft, false);
}

void Editor::paintSurface (juce::Graphics& g)
{
    const int d = deckR.getY();
    plate.paint (g, g.getInternalContext().getPhysicalPixelScaleFactor(), { 0.0f, 0.0f, (float) windowWidth, (float) windowHeight },
                 std::make_pair ((int) processor.state.getRawParameterValue (pid::seed)->load(), logo.get()), [this] (juce::Graphics& p)
                 { paintPlate (p); });

    g.setFont (theme::body (12.5f, false));
    g.setColour (theme::colour::text.withAlpha (0.85f));
    g.drawFittedText (statusText, { 30, d + 120, 588, 34 }, juce::Justification::centredLeft, 2);

    // the service's name changes with a click: drawn with the values, not kept in the plate
    const auto& s = serviceReadout;
    g.setFont (theme::caption (9.5f));
    g.setColour (theme::colour::textFaint);
    g.drawText (serviceName, s.x, d + s.y, s.width, 12, juce::Justification::centredLeft, true);

    const juce::String* values[] = { &shortTermText, &integratedText, &truePeakText };
    g.setFont (theme::display (13.5f, false));
    g.setColour (theme::colour::text);
    for (size_t i = 0; i < readoutRows.size(); ++i)
        g.drawText (*values[i], readoutRows[i].x, d + readoutRows[i].y + 13, readoutRows[i].width, 18, juce::Justification::centredLeft, true);
    g.drawText (streamingText, s.x, d + s.y + 13, s.width, 18, juce::Justification::centredLeft, true);
}

juce::Rectangle<int> Editor::serviceFigureArea() { return { serviceReadout.x, deckR.getY() + serviceReadout.y, serviceReadout.width, 31 }; }

} // namespace plenth
