// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#include "Widgets.h"
#include "Processor/Processor.h"
#include "Theme.h"

#include <gtest/gtest.h>

using namespace plenth;

namespace
{
// Gives the value in the parameter's own units, not normalised to 0..1, so a test can compare it
// with percents or a choice index. The id has to be one of the processor's, because the returned
// pointer is dereferenced directly.
float plain (Processor& p, const juce::String& id) { return p.state.getRawParameterValue (id)->load(); }

// The text character stays 0, so a press carries only its key code and modifiers.
juce::KeyPress key (int code, juce::ModifierKeys modifiers = {}) { return juce::KeyPress (code, modifiers, 0); }

// counts begin and end of gestures on one parameter
struct GestureCounter : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float) override {}
    // Begins and ends are counted apart, so a gesture left open shows up as unequal counts.
    void parameterGestureChanged (int, bool starting) override { (starting ? begins : ends) += 1; }
    int begins = 0, ends = 0;
};

// GoogleTest builds a new fixture for each test, so the parameters start at their defaults and no
// test sees what another one set.
struct Fixture : ::testing::Test
{
    theme::LookAndFeel lookAndFeel;
    Processor processor;
    void SetUp() override { juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel); }
    // Runs after the test body's widgets are gone and before the members are destroyed, so JUCE
    // never keeps a default that points to a dead lookAndFeel.
    void TearDown() override { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }
};
using Widgets = Fixture;
} // namespace

TEST_F (Widgets, ParamSliderKeyboard)
{
    ui::ParamSlider water (processor.state, pid::water);
    // Expected values are scaled from the parameter's top, so the table does not depend on the
    // range ending at 100.
    const float top = (float) controls::water.high, percent = top / 100.0f; // of the travel
    // Each row starts from the value the previous row left, so the order matters: up gives 1 %,
    // right 2 %, page up 12 %, left 11 %.
    const struct
    {
        juce::KeyPress press;
        float expected;
    } steps[] = {
        { key (juce::KeyPress::downKey), 0.0f },     // stays at the minimum
        { key (juce::KeyPress::pageDownKey), 0.0f }, //
        { key (juce::KeyPress::upKey), percent },
        { key (juce::KeyPress::rightKey), 2.0f * percent },
        { key (juce::KeyPress::pageUpKey), 12.0f * percent }, // 10 %
        { key (juce::KeyPress::leftKey), 11.0f * percent },
        { key (juce::KeyPress::endKey), top },
        { key (juce::KeyPress::upKey), top },      // stays at the maximum
        { key (juce::KeyPress::deleteKey), 0.0f }, // the default
        { key (juce::KeyPress::homeKey), 0.0f },   //
        { key (juce::KeyPress::pageUpKey), 10.0f * percent },
        { key (juce::KeyPress::backspaceKey), 0.0f }, //
    };
    for (const auto& s : steps)
    {
        // True is expected even where the value cannot move, such as down at the minimum: the
        // slider still consumes the key.
        EXPECT_TRUE (water.keyPressed (s.press)) << s.press.getTextDescription();
        EXPECT_NEAR (plain (processor, pid::water), s.expected, 1e-4) << s.press.getTextDescription();
    }

    ui::ParamSlider sun (processor.state, pid::sun);
    // Sun starts at 0 and its travel is 200 units wide, so 0.1 % of it is 0.2.
    sun.keyPressed (key (juce::KeyPress::upKey, juce::ModifierKeys::shiftModifier));
    EXPECT_NEAR (plain (processor, pid::sun), 0.2f, 1e-4) << "Shift steps 0.1 % of the travel";
    EXPECT_FALSE (sun.keyPressed (key ('x'))) << "other keys go to the framework";
}

TEST_F (Widgets, ParamSliderSetUp)
{
    ui::ParamSlider water (processor.state, pid::water);
    EXPECT_EQ (water.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    EXPECT_EQ (water.getTitle(), "Water");
    EXPECT_EQ (water.getTooltip(), juce::String::fromUTF8 ("Water  \xc2\xb7  drag, scroll or type a value  \xc2\xb7  double-click resets"));
    EXPECT_EQ (water.getDoubleClickReturnValue(), 0.0);
    EXPECT_EQ (water.getTextFromValue (65.4), "65 %");

    water.setSize (104, 100);
    water.keyPressed (key (juce::KeyPress::returnKey));
    juce::Label* box = nullptr;
    // Slider offers no access to its value box, so it is looked up as the child that is a Label.
    for (auto* child : water.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            box = label;
    // An assertion rather than an expectation, because the lines below dereference the pointer.
    ASSERT_NE (box, nullptr);
    EXPECT_TRUE (box->isBeingEdited()) << "Return opens the value box";
    EXPECT_EQ (box->getTooltip(), "Click to type a value");
}

TEST_F (Widgets, KnobLayoutPropertiesAndDimming)
{
    ui::Knob knob (processor.state, pid::sun, "Sun", theme::colour::wave, true);
    knob.setSize (104, 116);
    auto& slider = knob.getSlider();
    EXPECT_EQ (slider.getBounds(), juce::Rectangle<int> (0, 16, 104, 100));
    // The look and feel set in SetUp splits the slider's 104 x 100: a box of 90 x 20 at the
    // bottom, centred at (104 - 90) / 2 = 7, and 78 pixels for the dial, which leaves a gap of 2.
    const auto layout = slider.getLookAndFeel().getSliderLayout (slider);
    EXPECT_EQ (layout.textBoxBounds, juce::Rectangle<int> (7, 80, 90, 20));
    EXPECT_EQ (layout.sliderBounds, juce::Rectangle<int> (0, 0, 104, 78));
    // Compared as 64-bit integers, because an opaque ARGB value is above the largest signed 32-bit
    // number.
    EXPECT_EQ ((juce::int64) slider.getProperties()["tint"], (juce::int64) 0xff5fe0bd);
    EXPECT_TRUE ((bool) slider.getProperties()["bipolar"]);

    knob.setDimmed (true);
    // The repeated call must change nothing: one setDimmed (false) below still restores the text
    // colour.
    knob.setDimmed (true);
    EXPECT_TRUE ((bool) slider.getProperties()["dim"]);
    EXPECT_EQ (slider.findColour (juce::Slider::textBoxTextColourId), theme::colour::textFaint);
    knob.setDimmed (false);
    EXPECT_EQ (slider.findColour (juce::Slider::textBoxTextColourId), theme::colour::text);
}

TEST_F (Widgets, SelectorClicksAreGesturesAndAutomationLightsTheButton)
{
    ui::Selector seed (processor.state, pid::seed, { "Streaming", "Balanced", "Club" });
    seed.horizontal = true;
    seed.setSize (100, 30);
    // The three boxes fit cells of 33 pixels with 1 pixel free on either side, so neighbours are 2
    // pixels apart and the hundredth pixel is left over at the right.
    EXPECT_EQ (seed.getButton (0).getBounds(), juce::Rectangle<int> (1, 0, 31, 30));
    EXPECT_EQ (seed.getButton (1).getBounds(), juce::Rectangle<int> (34, 0, 31, 30));
    EXPECT_EQ (seed.getButton (2).getBounds(), juce::Rectangle<int> (67, 0, 31, 30));
    EXPECT_TRUE (seed.getButton (0).getToggleState()) << "lit from the start";
    EXPECT_EQ (seed.getButton (2).getTitle(), "Seed: Club");

    auto* parameter = processor.state.getParameter (pid::seed);
    GestureCounter gestures;
    // The listener is a local while the parameter belongs to the fixture, so it must be removed
    // before this test returns.
    parameter->addListener (&gestures);
    // -1 is no button's index, so a callback that never came cannot pass for a choice.
    int reported = -1;
    seed.onChange = [&] (int i)
    { reported = i; };

    // triggerClick only posts a message. The dispatch loop has to run before the checks, or they
    // would see the state from before the click.
    seed.getButton (2).triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (plain (processor, pid::seed), 2.0f);
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 1);
    EXPECT_TRUE (seed.getButton (2).getToggleState());
    EXPECT_FALSE (seed.getButton (0).getToggleState());
    EXPECT_EQ (reported, 2);

    seed.getButton (2).triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (gestures.begins, 1) << "clicking the lit button sends nothing";

    // The host's side speaks in 0..1, so choice 1 of 0..2 is sent as 0.5. No dispatch loop
    // follows: on the message thread the selector has to follow within the call. It calls onChange
    // as for a click, but opens no gesture.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (1.0f)); // automation
    EXPECT_TRUE (seed.getButton (1).getToggleState());
    EXPECT_FALSE (seed.getButton (2).getToggleState());
    EXPECT_EQ (reported, 1);
    EXPECT_EQ (gestures.begins, 1);
    parameter->removeListener (&gestures);

    ui::Selector stacked (processor.state, pid::listen, { "Before", "After" });
    stacked.setSize (80, 60);
    // Without horizontal the buttons share the height: two rows of 30, each with 1 pixel free
    // above and below, so the second starts at 31 and is 28 high.
    EXPECT_EQ (stacked.getButton (1).getBounds(), juce::Rectangle<int> (0, 31, 80, 28));
    EXPECT_TRUE (stacked.getButton (1).getToggleState()) << "Listen defaults to After";
}

TEST_F (Widgets, LedMeterLevelsAndFall)
{
    ui::LedMeter meter;
    // 146 less a margin of 3 at both ends is 140, which gives each of the 14 segments 10 pixels.
    meter.setSize (20, 146);
    meter.setLevel (1.0f);
    // The scale runs from -48 to +3 dBFS, 51 dB in all, so 0 dBFS stands at 48 / 51. The meter
    // rises to it in a single call; only the fall is gradual.
    EXPECT_NEAR (meter.getShownLevel(), 48.0f / 51.0f, 1e-6);
    EXPECT_TRUE (meter.isLit (13));
    EXPECT_FALSE (meter.isLit (14)) << "0 dBFS does not light the clip segment";
    meter.setLevel (1.2f);
    EXPECT_TRUE (meter.isLit (14));

    meter.setLevel (10.0f); // full
    meter.setLevel (0.0f);
    EXPECT_NEAR (meter.getShownLevel(), 1.0f - 0.015f, 1e-6);
    // Starts at 1 because the call above already fell once. 66 calls leave 1 - 0.99 = 0.01 and the
    // 67th reaches 0. The limit of 1000 ends the loop if the meter should stick.
    int calls = 1;
    while (meter.getShownLevel() > 0.0f && calls < 1000)
    {
        meter.setLevel (0.0f);
        ++calls;
    }
    EXPECT_EQ (calls, 67) << "falls 0.015 a call";

    // This level is 0.0005 of the scale above the bottom, and the meter is at 0 after the loop.
    meter.setLevel (std::pow (10.0f, (-48.0f + 0.0005f * 51.0f) / 20.0f));
    EXPECT_EQ (meter.getShownLevel(), 0.0f) << "moves under 0.001 are ignored";

    // segment 1 at the bottom, 2 pixels apart; thresholds -46.18 and -13.39 dBFS
    EXPECT_EQ (meter.segmentBounds (1), juce::Rectangle<float> (3.0f, 3.0f + 140.0f - 10.0f + 1.0f, 14.0f, 8.0f));
    // -13.3 dBFS is 34.7 / 51 = 0.680 of the scale, just over segment 10's threshold of 9.5 / 14 =
    // 0.679.
    meter.setLevel (std::pow (10.0f, -13.3f / 20.0f));
    EXPECT_TRUE (meter.isLit (10));
    EXPECT_FALSE (meter.isLit (11));

    // a window that refreshes less often sees the same fall over the same time
    meter.setLevel (10.0f);
    // The second argument is the time since the last call in seconds. Thirty falls of 0.015 make
    // 0.45, so 0.55 is left.
    meter.setLevel (0.0f, 0.5);
    EXPECT_NEAR (meter.getShownLevel(), 1.0f - 30.0f * 0.015f, 1e-5f) << "half a second falls as thirty sixtieths";
}
