// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
//
// The window as a host shows it: the built VST3 loaded through JUCE's VST3 hosting, its editor
// opened on the (virtual) screen while audio plays, and the screen read back from the X server,
// since the plug-in draws into a window of its own. Writes window-*.png and checks colours at
// known points.
#include "Engine/Controls.h"
#include "support/HostedPlugin.h"
#include "support/Pictures.h"
#include "support/Signals.h"
#include "support/SyntheticSong.h"
#include "support/XServer.h"

using namespace plenth::test;

namespace
{
constexpr int width = 1100, height = 720;
const juce::Point<int> garden { 14, 66 };
const juce::Colour background (0xff121519), board (0xfff7e6c4), okCol (0xff2e8a47), badCol (0xffc0392b), skyTop (0xffa9d8ee);

struct HostedWindow : ::testing::Test
{
    void SetUp() override
    {
        instance = loadBuiltPlugin();
        ASSERT_NE (instance, nullptr);
        instance->prepareToPlay (48000.0, 512);
    }

    void TearDown() override
    {
        if (editor != nullptr)
            editor->removeFromDesktop();
        editor.reset();
        instance.reset();
    }

    /** Sets a hosted parameter (0 Water, 1 Seed, 2 Sun, 3 Listen) to a normalised value. */
    void set (int index, float normalised) { instance->getParameters()[index]->setValueNotifyingHost (normalised); }

    void feed (const juce::AudioBuffer<float>& audio, int start, int length)
    {
        juce::MidiBuffer midi;
        juce::AudioBuffer<float> block (2, 512);
        for (int at = start; at < start + length; at += 512)
        {
            const int n = std::min (512, start + length - at);
            block.setSize (2, n, false, false, true);
            for (int ch = 0; ch < 2; ++ch)
                block.copyFrom (ch, 0, audio, ch, at, n);
            instance->processBlock (block, midi);
        }
    }

    void openWindow()
    {
        ignoreXErrors();
        editor.reset (instance->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        editor->setTopLeftPosition (0, 0);
        editor->addToDesktop (0);
        editor->setVisible (true);
        editor->toFront (false);
    }

    /** Plays the song's chorus while the window is open, about three times faster than real
        time (a frame of the host's message loop after each 50 ms of audio), for at least 9 s of
        audio and until the screen shows what `isShown` waits for (the garden's moods follow
        real time, which a busy machine stretches), or 60 s of audio at most. */
    template <typename Condition>
    void playShowing (const juce::AudioBuffer<float>& audio, Condition isShown)
    {
        constexpr int chorusStart = 24 * 48000, chorusLength = 16 * 48000, step = 2400;
        for (int played = 0; played < 60 * 48000; played += step)
        {
            feed (audio, chorusStart + played % chorusLength, step);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (16);
            if (played >= 9 * 48000 && played % (48000 / 2) < step && isShown (readScreen ({ 0, 0, width, height })))
                break;
        }
        juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    }

    juce::Image picture (const juce::String& name)
    {
        auto image = readScreen ({ 0, 0, width, height });
        savePicture (image, "window-" + name);
        return image;
    }

    std::unique_ptr<juce::AudioPluginInstance> instance;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

const juce::AudioBuffer<float>& song()
{
    static const auto s = plenth::syntheticSong (48000.0, 60.0);
    return s;
}
} // namespace

TEST_F (HostedWindow, Fresh)
{
    openWindow();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (500);
    const auto image = picture ("fresh");
    EXPECT_EQ (editor->getWidth(), width);
    EXPECT_EQ (editor->getHeight(), height);
    EXPECT_TRUE (looksLike (image, 550, 714, background, 2)) << "the window's background";
    EXPECT_TRUE (looksLike (image, garden.x + 346, garden.y + 190, board, 2)) << "the waiting sign";
}

TEST_F (HostedWindow, RipeAfterAMinuteAtWaterOneHundred)
{
    set (0, (float) (plenth::controls::waterAtTheSeed / plenth::controls::water.high));
    const auto& audio = song();
    feed (audio, 0, 60 * 48000);
    openWindow();
    const auto isRipe = [] (const juce::Image& screen)
    { return looksLike (screen, garden.x + 205, garden.y + 30, okCol, 3); };
    playShowing (audio, isRipe);
    const auto image = picture ("ripe");
    EXPECT_TRUE (looksLike (image, garden.x + 205, garden.y + 30, okCol, 3)) << "the ripe dot";
    EXPECT_TRUE (looksLike (image, garden.x + 10, garden.y + 2, skyTop, 4)) << "a clear sky";
}

TEST_F (HostedWindow, BalancedAtWaterOneHundredThirtyIsTooLoud)
{
    // about 3 LU over the seed's -11 LUFS (Club's -9 is within reach of the limiter's ceiling)
    set (0, 1.0f);
    set (1, 0.5f);
    const auto& audio = song();
    feed (audio, 0, 60 * 48000);
    openWindow();
    const auto isTooLoud = [] (const juce::Image& screen)
    { return looksLike (screen, garden.x + 205, garden.y + 30, badCol, 3) || looksLike (screen, garden.x + 205, garden.y + 30, juce::Colour (0xffc77a1e), 3); };
    playShowing (audio, isTooLoud);
    const auto image = picture ("too-loud");
    const auto dot = image.getPixelAt (garden.x + 205, garden.y + 30);
    EXPECT_TRUE (looksLike (image, garden.x + 205, garden.y + 30, badCol, 3) || looksLike (image, garden.x + 205, garden.y + 30, juce::Colour (0xffc77a1e), 3))
        << "dying or wilting: " << dot.toDisplayString (true);
}

TEST_F (HostedWindow, SunDark)
{
    set (0, (float) (plenth::controls::waterAtTheSeed / plenth::controls::water.high));
    set (2, 0.0f);
    const auto& audio = song();
    feed (audio, 0, 60 * 48000);
    openWindow();
    const auto isGrey = [] (const juce::Image& screen)
    { return looksLike (screen, garden.x + 10, garden.y + 2, skyTop.interpolatedWith (juce::Colour (0xff9aa7ad), 0.5f), 6); };
    playShowing (audio, isGrey);
    const auto image = picture ("sun-dark");
    EXPECT_TRUE (looksLike (image, garden.x + 10, garden.y + 2, skyTop.interpolatedWith (juce::Colour (0xff9aa7ad), 0.5f), 6)) << "a greyed sky";
}
