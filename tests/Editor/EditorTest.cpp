// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#include "Editor/Editor.h"
#include "Engine/StreamingServices.h"
#include "support/MessageLoop.h"
#include "support/MouseEvents.h"
#include "support/Pictures.h"
#include "support/Signals.h"
#include "support/XServer.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <memory>

using namespace plenth;
using namespace plenth::test;

namespace
{
const juce::String dash { juce::CharPointer_UTF8 ("\xe2\x80\x94") };
const juce::String arrow { juce::CharPointer_UTF8 ("  \xe2\x86\x92  ") };

struct EditorFixture : ::testing::Test
{
    void setPlain (const juce::String& id, float value)
    {
        auto* p = processor.state.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    void play (juce::AudioBuffer<float> audio)
    {
        juce::MidiBuffer midi;
        forEachBlock (audio, 512, [&] (auto& block)
                      { processor.processBlock (block, midi); });
    }

    /** Loads a saved state that learned `in` LUFS over `seconds`, as a host loads a project. */
    void loadLearned (double in, double seconds)
    {
        auto xml = processor.state.copyState().createXml();
        xml->setAttribute ("learnedIn", in);
        xml->setAttribute ("learnedSeconds", seconds);
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (*xml, block);
        processor.setStateInformation (block.getData(), (int) block.getSize());
    }

    /** Publishes the readouts of a master of that integrated loudness and true peak. */
    static void publishMaster (DisplayFeed& feed, float integrated, float truePeak)
    {
        DisplayFeed::Readouts readouts;
        readouts.outputIntegrated = integrated;
        readouts.truePeakMax = truePeak;
        feed.publish (readouts);
    }

    static juce::AudioBuffer<float> silence (int samples)
    {
        juce::AudioBuffer<float> b (2, samples);
        b.clear();
        return b;
    }

    Processor processor;
};

using EditorTexts = EditorFixture;
using EditorWindow = EditorFixture;
} // namespace

TEST_F (EditorTexts, FreshInstanceShowsDashesAndTheFirstMessage)
{
    Editor editor (processor);
    EXPECT_EQ (editor.shortTermText, dash + arrow + dash);
    EXPECT_EQ (editor.integratedText, dash);
    EXPECT_EQ (editor.truePeakText, dash);
    EXPECT_TRUE (editor.statusText.startsWith ("Press play in your DAW: KOV Plenth listens"));
    EXPECT_EQ (editor.meter.getShownLevel(), 0.0f);
}

TEST_F (EditorTexts, StatusAndReadoutsFollowWhatIsPublished)
{
    const struct
    {
        const char* what;
        float learned, seconds, water, integrated, truePeak;
        const char* status;
        const char* integratedText;
        const char* truePeakText;
    } cases[] = {
        { "the readouts show their lowest values", -200.0f, 0.0f, 0.0f, -69.0f, -100.0f,
          "Press play in your DAW: KOV Plenth listens to your track while it plays. Then pour the watering can over the garden.", "-69.0 LUFS", "-100.0 dBTP" },
        { "a learned -69 counts as nothing learned", -69.0f, 100.0f, 0.0f, -69.1f, -100.1f,
          "Press play in your DAW: KOV Plenth listens to your track while it plays. Then pour the watering can over the garden.", "\xe2\x80\x94", "\xe2\x80\x94" },
        { "59.9 s is still listening", -20.0f, 59.9f, 0.0f, -14.25f, -1.04f,
          "Listening, heard 0:59. Play the whole song once so it knows how loud it is overall.", "-14.3 LUFS", "-1.0 dBTP" },
        { "a minute heard, Water under 0.5 %", -20.0f, 60.0f, 0.4f, -20.0f, -3.0f,
          "Your track: -20.0 LUFS (heard 1:00). Water it to plenth the master.", "-20.0 LUFS", "-3.0 dBTP" },
        { "Water at 0.5 % aims", -20.0f, 3725.0f, 0.5f, -20.0f, -3.0f,
          "Your track: -20.0 LUFS (heard 62:05). Aiming for -20.0 LUFS.", "-20.0 LUFS", "-3.0 dBTP" },
        { "Water at 100 % aims at the seed", -22.04f, 75.0f, 100.0f, -14.0f, -1.0f,
          "Your track: -22.0 LUFS (heard 1:15). Aiming for -14.0 LUFS.", "-14.0 LUFS", "-1.0 dBTP" },
    };
    for (const auto& c : cases)
    {
        loadLearned (c.learned, c.seconds);
        setPlain (pid::water, c.water);
        DisplayFeed feed;
        publishMaster (feed, c.integrated, c.truePeak);
        Editor editor (processor, feed);
        EXPECT_EQ (editor.statusText, juce::String (juce::CharPointer_UTF8 (c.status))) << c.what;
        EXPECT_EQ (editor.integratedText, juce::String (juce::CharPointer_UTF8 (c.integratedText))) << c.what;
        EXPECT_EQ (editor.truePeakText, juce::String (juce::CharPointer_UTF8 (c.truePeakText))) << c.what;
    }
}

TEST_F (EditorTexts, WithMatchOnTheStatusSaysWhichSideIsTurnedDown)
{
    const struct
    {
        float learned, matchDb;
        const char* status;
    } cases[] = {
        { -200.0f, 0.0f, "Match does nothing yet: press play in your DAW, and once KOV Plenth has heard your track, Before and After play equally loud." },
        { -22.0f, 9.64f, "Match: After 9.6 dB down, so you hear the difference, not the loudness" },
        { -8.0f, -5.96f, "Match: Before 6.0 dB down, so you hear the difference, not the loudness" },
        { -14.0f, 0.04f, "Match: Before and After are equally loud already." },
    };
    setPlain (pid::water, 100.0f);
    for (const auto& c : cases)
    {
        loadLearned (c.learned, 90.0);
        setPlain (pid::match, 1.0f); // after the load: a project opens with Match off
        DisplayFeed feed;
        DisplayFeed::Readouts readouts;
        readouts.matchBeforeDb = std::min (c.matchDb, 0.0f);
        readouts.matchAfterDb = -std::max (c.matchDb, 0.0f);
        feed.publish (readouts);
        Editor editor (processor, feed);
        EXPECT_EQ (editor.statusText, c.status) << c.matchDb;
        EXPECT_TRUE (editor.matchSwitch.getToggleState());
    }
    setPlain (pid::match, 0.0f);
    Editor editor (processor);
    EXPECT_TRUE (editor.statusText.startsWith ("Your track: -14.0 LUFS")) << "Match off: the usual message";
    EXPECT_FALSE (editor.matchSwitch.getToggleState());
}

TEST_F (EditorTexts, TheServiceFigureAndWhatTheStatusSaysOfIt)
{
    // a minute and a half of a -22 LUFS mix heard, the master's loudness and true peak as the
    // readouts measure them
    const struct
    {
        const char* what;
        int service, seed;
        float water, integrated, truePeak;
        const char* figure;
        const char* status; // null: the usual message
    } cases[] = {
        { "a Club master on Spotify", 0, 2, 100.0f, -9.0f, -1.2f, "-5.0 dB", "Spotify will play this 5.0 dB quieter: at Streaming it would keep its punch" },
        { "on Deezer", 5, 2, 100.0f, -9.0f, -1.2f, "-6.0 dB", "Deezer will play this 6.0 dB quieter: at Streaming it would keep its punch" },
        { "over-watered at Streaming", 0, 0, 130.0f, -12.5f, -1.0f, "-1.5 dB", "Spotify will play this 1.5 dB quieter: at 100 % Water it would keep its punch" },
        { "at Streaming, on Apple Music", 1, 0, 100.0f, -14.0f, -1.0f, "-2.0 dB", "Apple Music will play this 2.0 dB quieter" },
        { "a quiet master, raised by Spotify", 0, 0, 100.0f, -20.0f, -5.0f, "+4.0 dB", nullptr },
        { "a master on Spotify's target, to a rounding", 0, 0, 100.0f, -13.8f, -1.2f, "-0.2 dB", nullptr },
        { "left as it is by YouTube", 2, 0, 100.0f, -20.0f, -5.0f, "0.0 dB", nullptr },
        { "the master's loudness not measured yet", 0, 2, 100.0f, -200.0f, -200.0f, "\xe2\x80\x94", nullptr },
    };
    loadLearned (-22.0, 90.0);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        setPlain (pid::seed, (float) c.seed);
        setPlain (pid::water, c.water);
        processor.setStreamingService (c.service);
        DisplayFeed feed;
        publishMaster (feed, c.integrated, c.truePeak);
        Editor editor (processor, feed);
        EXPECT_EQ (editor.serviceName, juce::String (streamingServiceAt (c.service).name).toUpperCase());
        EXPECT_EQ (editor.streamingText, juce::String (juce::CharPointer_UTF8 (c.figure)));
        if (c.status != nullptr)
            EXPECT_EQ (editor.statusText, c.status);
        else
            EXPECT_TRUE (editor.statusText.startsWith ("Your track: -22.0 LUFS (heard 1:30). Aiming for")) << editor.statusText;
    }
}

TEST_F (EditorTexts, AClickOnTheFigureTakesTheNextServiceAndTheTooltipNamesThemAll)
{
    DisplayFeed feed;
    publishMaster (feed, -9.0f, -1.2f);
    Editor editor (processor, feed);
    for (int click = 1; click <= numStreamingServices; ++click)
    {
        editor.serviceFigure.onClick();
        EXPECT_EQ (processor.streamingService(), click % numStreamingServices);
        EXPECT_EQ (editor.serviceName, juce::String (streamingServiceAt (click % numStreamingServices).name).toUpperCase());
    }
    const auto tip = editor.serviceFigure.getTooltip();
    for (const auto* line : { "Spotify -5.0 dB (-14.0 LUFS)", "Apple Music -7.0 dB (-16.0 LUFS)", "YouTube -5.0 dB", "Tidal -5.0 dB",
                              "Amazon Music -5.0 dB", "Deezer -6.0 dB (-15.0 LUFS)", "checked " })
        EXPECT_TRUE (tip.contains (line)) << line << " in " << tip;
}

TEST_F (EditorTexts, MatchAsStreamedSaysAtWhatLevelEachSideIsHeard)
{
    loadLearned (-22.0, 90.0);
    setPlain (pid::match, 1.0f);
    DisplayFeed feed;
    DisplayFeed::Readouts readouts;
    readouts.matchBeforeDb = 2.67f;
    readouts.matchAfterDb = -5.0f;
    feed.publish (readouts);
    Editor editor (processor, feed);
    EXPECT_EQ (editor.matchWayButton.getButtonText(), "EQUAL");
    editor.matchWayButton.onClick();
    EXPECT_EQ (processor.matchWay(), MatchWay::asStreamed);
    EXPECT_TRUE (processor.currentParams().match);
    EXPECT_EQ (editor.matchWayButton.getButtonText(), "AS STREAMED");
    EXPECT_EQ (editor.statusText, "As streamed on Spotify: Before +2.7 dB, After -5.0 dB, as its listeners will hear them");
    editor.matchWayButton.onClick();
    EXPECT_EQ (processor.matchWay(), MatchWay::equallyLoud);
    EXPECT_EQ (editor.statusText, "Match: After 7.7 dB down, so you hear the difference, not the loudness");
}

TEST_F (EditorTexts, ALoadedStateShowsBeforeAnyAudio)
{
    Processor source;
    source.engine.restore ({ -18.5, 2.0, 90.0 });
    juce::MemoryBlock state;
    source.getStateInformation (state);

    processor.setStateInformation (state.getData(), (int) state.getSize());
    processor.prepareToPlay (48000.0, 512); // the engine takes the loaded values here
    Editor editor (processor);
    EXPECT_EQ (editor.statusText, "Your track: -18.5 LUFS (heard 1:30). Water it to plenth the master.");
}

TEST_F (EditorTexts, SeedDescriptionFollowsTheSeed)
{
    Editor editor (processor);
    EXPECT_EQ (editor.seedDescription(), "Streaming: -14 LUFS, Spotify, Apple Music, YouTube. The flowers bloom in the seed's colour at 100 %.");
    setPlain (pid::seed, 2.0f);
    EXPECT_EQ (editor.seedDescription(), "Club: -9 LUFS, loud for DJ sets. The flowers bloom in the seed's colour at 100 %.");
}

TEST_F (EditorWindow, LayoutIsFixed)
{
    Editor editor (processor);
    EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (0, 0, 1100, 720));
    EXPECT_FALSE (editor.isResizable());
    const struct
    {
        juce::Component& c;
        juce::Rectangle<int> bounds;
    } places[] = {
        { editor.newTrackButton, { 962, 12, 124, 32 } },
        { editor.garden, { 14, 66, 1072, 470 } },
        { editor.listenSelector, { 30, 580, 210, 34 } },
        { editor.matchSwitch, { 31, 624, 128, 26 } },
        { editor.matchWayButton, { 163, 624, 76, 26 } },
        { editor.serviceFigure, { 962, 654, 84, 31 } },
        { editor.seedSelector, { 262, 580, 356, 40 } },
        { editor.waterKnob, { 640, 574, 104, 116 } },
        { editor.sunKnob, { 750, 574, 104, 116 } },
        { editor.resetButton, { 980, 620, 62, 24 } },
        { editor.meter, { 1052, 576, 14, 104 } },
    };
    for (const auto& p : places)
        EXPECT_EQ (p.c.getBounds(), p.bounds) << p.c.getName();
    EXPECT_TRUE (editor.waterKnob.getSlider().getTooltip().startsWith ("How much you water"));
    EXPECT_TRUE (editor.sunKnob.getSlider().getTooltip().startsWith ("Sun: darker"));
    EXPECT_TRUE (editor.matchSwitch.getTooltip().startsWith ("Match: compare Before and After at the same loudness"));
}

TEST_F (EditorWindow, NewTrackAndResetWhileStoppedAndWhilePlaying)
{
    processor.prepareToPlay (48000.0, 512);
    play (sine (2, 4.0, 48000.0, 1000.0, 0.5));
    Editor editor (processor);
    ASSERT_FALSE (editor.statusText.startsWith ("Press play"));
    ASSERT_GT (processor.display().readouts().outputIntegrated, -69.0f);

    // host stopped: NEW TRACK shows at the next tick; RESET waits for audio
    editor.resetButton.triggerClick();
    editor.newTrackButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    editor.refresh();
    EXPECT_TRUE (editor.statusText.startsWith ("Press play"));
    EXPECT_GT (processor.display().readouts().outputIntegrated, -69.0f) << "nothing changes until audio runs";

    play (silence (512));
    EXPECT_LT (processor.display().readouts().outputIntegrated, -69.0f) << "the meters were reset at the next chunk";
    EXPECT_LT (processor.display().learned().in, -69.0) << "and what was learned is gone";

    // playing: the next block acts on both
    play (sine (2, 4.0, 48000.0, 1000.0, 0.5));
    editor.resetButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    play (silence (512));
    EXPECT_LT (processor.display().readouts().outputIntegrated, -69.0f);
    EXPECT_GT (processor.display().learned().in, -69.0) << "RESET keeps what was learned";
}

TEST_F (EditorWindow, HostAutomationLightsTheSelectors)
{
    Editor editor (processor);
    setPlain (pid::listen, 0.0f);
    EXPECT_TRUE (editor.listenSelector.getButton (0).getToggleState());
    EXPECT_FALSE (editor.listenSelector.getButton (1).getToggleState());
    setPlain (pid::seed, 1.0f);
    EXPECT_TRUE (editor.seedSelector.getButton (1).getToggleState());
    EXPECT_FALSE (editor.seedSelector.getButton (0).getToggleState());
}

TEST_F (EditorWindow, ALogoThatIsNoPictureLeavesTheHeaderWithoutIt)
{
    const char garbage[] = "<svg this is not";
    EXPECT_EQ (Editor::parseLogo (garbage, sizeof (garbage)), nullptr);
    EXPECT_EQ (Editor::parseLogo (nullptr, 0), nullptr);

    Editor editor (processor);
    ASSERT_NE (editor.logo, nullptr);
    const auto withLogo = snapshot (editor);
    editor.logo.reset();
    const auto without = snapshot (editor);
    EXPECT_TRUE (looksLike (without, 550, 714, theme::colour::bg, 2)) << "the window still paints";
    EXPECT_NE (withLogo.getPixelAt (30, 28), without.getPixelAt (30, 28)) << "where the logo was";
    EXPECT_EQ (withLogo.getPixelAt (1000, 28), without.getPixelAt (1000, 28)) << "the rest of the header is the same";
}

TEST_F (EditorWindow, ReopeningKeepsLearnedLoudnessParametersAndMeters)
{
    processor.prepareToPlay (48000.0, 512);
    setPlain (pid::water, 100.0f);
    setPlain (pid::sun, -40.0f);
    auto editor = std::make_unique<Editor> (processor);
    play (sine (2, 4.0, 48000.0, 1000.0, 0.3));
    editor->refresh();
    const auto integrated = editor->integratedText, status = editor->statusText;
    editor.reset();

    play (silence (256));
    editor = std::make_unique<Editor> (processor);
    EXPECT_EQ (editor->integratedText, integrated);
    EXPECT_EQ (editor->statusText, status);
    EXPECT_EQ (processor.state.getRawParameterValue (pid::sun)->load(), -40.0f);
}

// A host's window wraps the editor in a component of its own, which draws with the plug-in's
// default look: while any editor is open that look hands out the window's renderer, and once
// the last one closes the default is JUCE's own again.
TEST_F (EditorWindow, WhileAnEditorIsOpenItsWindowDrawsWithTheWindowsRenderer)
{
    const auto givesTheWindowsRenderer = [] (juce::LookAndFeel& look)
    {
        juce::Image window (juce::Image::ARGB, 8, 8, true, juce::SoftwareImageType());
        const auto context = look.createGraphicsContext (window, {}, juce::RectangleList<int> (window.getBounds()));
        return dynamic_cast<theme::ScreenContext*> (context.get()) != nullptr;
    };
    const auto defaultLook = []() -> juce::LookAndFeel&
    { return juce::LookAndFeel::getDefaultLookAndFeel(); };
    EXPECT_FALSE (givesTheWindowsRenderer (defaultLook()));

    auto first = std::make_unique<Editor> (processor);
    Processor otherInstance;
    auto second = std::make_unique<Editor> (otherInstance);
    EXPECT_TRUE (givesTheWindowsRenderer (defaultLook()));
    EXPECT_TRUE (givesTheWindowsRenderer (first->getLookAndFeel())) << "the editor as a window of its own";
    second.reset();
    EXPECT_TRUE (givesTheWindowsRenderer (defaultLook())) << "the first editor is still open";
    first.reset();
    EXPECT_FALSE (givesTheWindowsRenderer (defaultLook()));
}

TEST_F (EditorWindow, MeterShowsEveryPeakSinceTheLastRefresh)
{
    processor.prepareToPlay (48000.0, 512);
    Editor editor (processor);
    EXPECT_EQ (editor.meter.getShownLevel(), 0.0f);

    // a burst whose columns are finished before the next refresh, then 100 ms of silence
    play (sine (2, 0.05, 48000.0, 1000.0, 0.5));
    play (silence (4800));
    editor.refresh();
    const float afterBurst = editor.meter.getShownLevel();
    EXPECT_GT (afterBurst, 0.8f) << "-6 dBFS lights most of the meter";

    // a peak in the column still open when the window refreshes
    Editor other (processor);
    play (sine (2, 0.005, 48000.0, 1000.0, 0.5));
    other.refresh();
    EXPECT_NEAR (other.meter.getShownLevel(), afterBurst, 1e-6f);
}

TEST_F (EditorWindow, Picture)
{
    processor.prepareToPlay (48000.0, 512);
    setPlain (pid::water, 100.0f);
    play (sine (2, 3.0, 48000.0, 220.0, 0.3));
    Editor editor (processor);
    for (int f = 0; f < 30; ++f)
    {
        play (sine (2, 1.0 / 60.0, 48000.0, 220.0, 0.3));
        editor.garden.advance (f * 1000.0 / 60.0);
        editor.refresh();
    }
    const auto image = snapshot (editor);
    savePicture (image, "editor-in-process");
    EXPECT_TRUE (looksLike (image, 4, 700, theme::colour::bg, 2));
}

TEST_F (EditorWindow, PictureWithMatchOn)
{
    processor.prepareToPlay (48000.0, 512);
    setPlain (pid::water, 100.0f);
    setPlain (pid::seed, 2.0f);
    setPlain (pid::match, 1.0f);
    play (sine (2, 8.0, 48000.0, 220.0, 0.05));
    Editor editor (processor);
    editor.refresh();
    ASSERT_TRUE (editor.statusText.startsWith ("Match: After ")) << editor.statusText;
    const auto image = snapshot (editor);
    savePicture (image, "editor-match");
    // the switch is lit: its lamp takes the accent colour
    EXPECT_TRUE (looksLike (image, 31 + 13, 624 + 13, theme::colour::accent, 40)) << "the switch's lamp is lit";
}

TEST_F (EditorWindow, PicturesOfWhatTheStreamingServicesDo)
{
    // A quiet song mastered at Club and heard: the Loudness column tells what the chosen
    // service does to the master, and the status line says it; then Match as streamed.
    processor.prepareToPlay (48000.0, 512);
    setPlain (pid::water, 100.0f);
    setPlain (pid::seed, 2.0f);
    play (sine (2, 65.0, 48000.0, 220.0, 0.05));
    Editor editor (processor);
    editor.refresh();
    ASSERT_TRUE (editor.statusText.startsWith ("Spotify will play this ")) << editor.statusText;
    ASSERT_TRUE (editor.streamingText.startsWith ("-")) << editor.streamingText;
    auto image = snapshot (editor);
    savePicture (image, "editor-streaming");
    EXPECT_TRUE (looksLike (image, 4, 700, theme::colour::bg, 2));

    setPlain (pid::match, 1.0f);
    editor.matchWayButton.onClick();
    play (sine (2, 2.0, 48000.0, 220.0, 0.05));
    editor.refresh();
    ASSERT_TRUE (editor.statusText.startsWith ("As streamed on Spotify: ")) << editor.statusText;
    image = snapshot (editor);
    savePicture (image, "editor-as-streamed");
}

TEST_F (EditorWindow, ChosenSizeSurvivesSaveLoadAndReopeningAndIsTheNextDefault)
{
    auto editor = std::make_unique<Editor> (processor);
    EXPECT_EQ (editor->windowSize(), 100);
    editor->pickWindowSize (150);
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 1650, 1080));
    EXPECT_EQ (editor->garden.getBounds(), juce::Rectangle<int> (14, 66, 1072, 470)) << "laid out at 100 %, scaled as a whole";
    EXPECT_EQ (editor->garden.getScreenBounds().getWidth(), 1608);
    editor->setWindowSize (130);
    EXPECT_EQ (editor->windowSize(), 150) << "only the offered sizes";

    editor.reset();
    editor = std::make_unique<Editor> (processor);
    EXPECT_EQ (editor->getWidth(), 1650) << "a reopened window keeps its size";

    juce::MemoryBlock block;
    processor.getStateInformation (block);
    Processor loaded;
    loaded.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (Editor (loaded).getBounds(), juce::Rectangle<int> (0, 0, 1650, 1080)) << "the project keeps it";

    EXPECT_TRUE (windowSize::settingsFile().existsAsFile());
    const juce::File configuration (juce::CharPointer_UTF8 (std::getenv ("XDG_CONFIG_HOME")));
    EXPECT_TRUE (windowSize::settingsFile().isAChildOf (configuration)) << "in the user's configuration folder, here the tests' own, not in the home folder";
    EXPECT_EQ (Processor().windowSize(), 150) << "a new instance opens at the size picked last";
    editor->pickWindowSize (100);
    EXPECT_EQ (Processor().windowSize(), 100);
}

TEST_F (EditorWindow, AProjectWithoutOrWithADamagedSizeOpensAtOneHundredPercent)
{
    for (const char* saved : { "", "7", "huge" })
    {
        processor.setWindowSize (200);
        auto xml = processor.state.copyState().createXml();
        if (*saved != 0)
            xml->setAttribute ("windowSize", saved);
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (*xml, block);
        processor.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_EQ (processor.windowSize(), 100) << "saved: '" << saved << "'";
    }
}

TEST_F (EditorWindow, PicturesAtSeventyFiveAndTwoHundredPercent)
{
    processor.prepareToPlay (48000.0, 512);
    setPlain (pid::water, 100.0f);
    play (sine (2, 3.0, 48000.0, 220.0, 0.3));
    for (int percent : { 75, 200 })
    {
        Editor editor (processor);
        editor.setWindowSize (percent);
        for (int f = 0; f < 30; ++f)
        {
            play (sine (2, 1.0 / 60.0, 48000.0, 220.0, 0.3));
            editor.garden.advance (f * 1000.0 / 60.0);
            editor.refresh();
        }
        const auto image = snapshot (editor);
        savePicture (image, "window-" + juce::String (percent));
        const float s = (float) percent / 100.0f;
        ASSERT_EQ (image.getWidth(), juce::roundToInt (1100 * s));
        const auto at = [s] (int x, int y)
        { return juce::Point<int> (juce::roundToInt ((float) x * s), juce::roundToInt ((float) y * s)); };
        EXPECT_TRUE (looksLike (image, at (4, 700).x, at (4, 700).y, theme::colour::bg, 2)) << percent;
        EXPECT_TRUE (looksLike (image, at (500, 480).x, at (500, 480).y, juce::Colour (0xff6a4a31), 40)) << "soil, " << percent;
    }
}

TEST_F (EditorWindow, TimerRestsWhileTheWindowIsHidden)
{
    Editor editor (processor);
    ignoreXErrors();
    editor.addToDesktop (0);
    const auto framesOver = [&] (int ms)
    {
        const int before = editor.framesShown;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
        return editor.framesShown - before;
    };
    const auto framesReached = [&] (int wanted)
    {
        const int before = editor.framesShown;
        dispatchUntil ([&]
                       { return editor.framesShown - before >= wanted; });
        return editor.framesShown - before;
    };
    editor.setVisible (true);
    EXPECT_GE (framesReached (6), 6) << "showing";
    editor.setVisible (false);
    framesOver (50); // a frame already queued
    const double timeHidden = editor.garden.getModel().time;
    EXPECT_EQ (framesOver (400), 0) << "hidden";
    EXPECT_EQ (editor.garden.getModel().time, timeHidden);
    editor.setVisible (true);
    EXPECT_GE (framesReached (6), 6) << "showing again";
    editor.removeFromDesktop();
}

TEST_F (EditorWindow, TimerRestsWhileOnlyTheSkyMovesAndWakesForTheMouse)
{
    Editor editor (processor);
    ignoreXErrors();
    editor.addToDesktop (0);
    editor.setVisible (true);
    EXPECT_TRUE (dispatchUntil ([&]
                                { return editor.frameIntervalMs() > Editor::frameMs; }))
        << "a waiting garden rests";
    EXPECT_LE (editor.frameIntervalMs(), Editor::restMs);

    // Resting, the timer wakes only for frames that show something: the sky's half-pixel
    // steps, 14.5 pixels a second at the rays' tips, come about every third tick of a 60 Hz
    // timer, about 21 frames a second. A late tick shows its step a tick sooner, so a second
    // holds a frame or two more at times; a timer woken a tick early each time had 35.
    const int framesBefore = editor.framesShown;
    const double msBefore = juce::Time::getMillisecondCounterHiRes();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (1000);
    const double ticksPerSecond = 1000.0 * (editor.framesShown - framesBefore) / (juce::Time::getMillisecondCounterHiRes() - msBefore);
    EXPECT_LE (ticksPerSecond, 26.0);

    editor.garden.mouseMove (mouseEventOn (editor.garden, { 300.0f, 200.0f }));
    EXPECT_EQ (editor.frameIntervalMs(), Editor::frameMs) << "the mouse wakes it at once";
    editor.removeFromDesktop();
}

TEST_F (EditorWindow, FramesComeAtTheWindowsVerticalBlanksSixtyASecond)
{
    // Where JUCE's window paints at vertical blanks of its own (here 100 Hz: Xvfb gives no
    // refresh rate), the frames come at them, with no timer of the editor's own to wake the
    // message thread a second time for each; a garden that moves still gets sixty a second,
    // not one a blank.
    processor.prepareToPlay (48000.0, 512);
    Editor editor (processor);
    ignoreXErrors();
    editor.addToDesktop (0);
    editor.setVisible (true);
    EXPECT_FALSE (editor.keepsItsOwnTimer()); // these tests run on Linux only
    // a live garden, music playing as the window runs, moves in every frame
    const auto playFor = [&] (int ms)
    {
        for (int played = 0; played < ms; played += 40)
        {
            play (sine (2, 0.04, 48000.0, 220.0, 0.3));
            juce::MessageManager::getInstance()->runDispatchLoopUntil (40);
        }
    };
    playFor (500);
    const int framesBefore = editor.framesShown;
    const double msBefore = juce::Time::getMillisecondCounterHiRes();
    playFor (1000);
    const double seconds = (juce::Time::getMillisecondCounterHiRes() - msBefore) / 1000.0;
    const int frames = editor.framesShown - framesBefore;
    EXPECT_GT (frames, 0);
    EXPECT_LE (frames, 60.0 * seconds + 2.0) << "the ticks in the time, with one at each end";
    EXPECT_EQ (editor.frameIntervalMs(), Editor::frameMs) << "the garden moved all the while";
    editor.removeFromDesktop();
}
