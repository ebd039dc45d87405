// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#include "support/GardenViewFixture.h"
#include "support/MouseEvents.h"

#include <memory>

using namespace plenth;
using namespace plenth::test;

namespace
{
// Water's gestures and values as a host sees them.
struct HostWatch : juce::AudioProcessorParameter::Listener
{
    // Registers here and unregisters in the destructor, so the parameter has to outlive the watch.
    explicit HostWatch (juce::AudioProcessorParameter& p)
        : parameter (p)
    {
        parameter.addListener (this);
    }
    ~HostWatch() override { parameter.removeListener (this); }

    void parameterValueChanged (int, float) override { ++valueChanges; }
    // The two counts tell a balanced host session from a gesture left open: after a finished pour
    // begins equals ends and isInGesture is false.
    void parameterGestureChanged (int, bool isStarting) override
    {
        (isStarting ? begins : ends) += 1;
        isInGesture = isStarting;
    }

    juce::AudioProcessorParameter& parameter;
    int begins = 0, ends = 0, valueChanges = 0;
    bool isInGesture = false;
};

// Drives the can through the view's own mouse handlers. A drag only moves the can; whether it
// pours, and so whether a gesture begins, is settled at the next frame(), so a test has to run a
// frame before it looks at the host's counts.
struct Can : GardenViewFixture
{
    juce::MouseEvent mouseAt (juce::Point<float> position) { return mouseEventOn (view, position); }

    // Pressing exactly at canPos makes the grab offset zero, so the drag puts the can on the
    // target itself and not beside it.
    void grabAndMoveTo (juce::Point<float> target)
    {
        const auto grab = garden.canPos;
        view.mouseDown (mouseAt (grab));
        view.mouseDrag (mouseAt (target));
    }

    const juce::Point<float> overThePlants { 500.0f, 150.0f }; // pour zone: x 40..1012, y < 289.6
    // As a member of the derived fixture it is built after the processor and destroyed before it,
    // which keeps the listener's parameter alive throughout.
    HostWatch host { *processor.state.getParameter (pid::water) };
};
} // namespace

// The rectangle spans x 49 to 159 and y 56 to 140 and is half-open: a press at x = 49 grabs, one
// at x = 159 does not, and one at 158.99 does.
TEST_F (Can, HitRectangleTakesLeftAndTopEdgesOnly)
{
    const auto b = garden.canBounds();
    EXPECT_EQ (b, juce::Rectangle<float> (96.0f - 47.0f, 104.0f - 48.0f, 110.0f, 84.0f));
    const struct
    {
        juce::Point<float> at;
        bool grabs;
    } presses[] = {
        { { b.getX(), b.getY() }, true },
        { { b.getX() - 0.01f, b.getCentreY() }, false },
        { { b.getCentreX(), b.getY() - 0.01f }, false },
        { { b.getRight(), b.getCentreY() }, false },
        { { b.getCentreX(), b.getBottom() }, false },
        { { b.getRight() - 0.01f, b.getBottom() - 0.01f }, true },
    };
    for (const auto& p : presses)
    {
        view.mouseDown (mouseAt (p.at));
        EXPECT_EQ (garden.dragging, p.grabs) << p.at.toString();
        if (garden.dragging)
        {
            // The offset keeps the can from jumping to the pointer: a press on the corner (49, 56)
            // stores (47, 48), the way back to canPos.
            EXPECT_EQ (garden.grabOffset, garden.canPos - p.at);
        }
        // Releasing after each press lets the next row start with nothing held.
        view.mouseUp (mouseAt (p.at));
    }
}

TEST_F (Can, DraggingWithoutAGrabDoesNothing)
{
    // Far right of the can, whose rectangle ends at x = 159, so the drag that follows has nothing
    // to move.
    view.mouseDown (mouseAt ({ 600.0f, 300.0f }));
    view.mouseDrag (mouseAt (overThePlants));
    EXPECT_EQ (garden.canPos, juce::Point<float> (96.0f, 104.0f));
    frame();
    EXPECT_EQ (host.begins, 0);
}

TEST_F (Can, OnePourIsOneGestureAndRaisesWaterFifteenPercentASecond)
{
    frame();
    grabAndMoveTo (overThePlants);
    // 120 frames at 60 Hz are 2 s, and 2 s at 15 % a second make 30 %. One frame adds 0.25 %, so
    // the tolerance of 0.2 notices a single missing or extra frame.
    for (int f = 0; f < 120; ++f)
        frame();
    EXPECT_TRUE (garden.pouring);
    EXPECT_EQ (host.begins, 1);
    EXPECT_EQ (host.ends, 0);
    EXPECT_NEAR (waterPercent(), 30.0f, 0.2f) << "15 % a second, whatever the parameter's step";
    EXPECT_NEAR (garden.tilt, 0.55f, 0.01f);

    view.mouseUp (mouseAt (overThePlants));
    // The release closes the gesture inside the mouse event, without waiting for a frame, unlike
    // leaving the zone with the can still in hand.
    EXPECT_EQ (host.ends, 1);
    EXPECT_FALSE (garden.pouring);
    for (int f = 0; f < 60; ++f)
        frame();
    EXPECT_NEAR (garden.canPos.x, 96.0f, 1.0f) << "glides home in about a second";
    EXPECT_NEAR (garden.tilt, 0.0f, 0.01f);
}

// Each place lies exactly on an edge of the pour zone, the last at y = 0.68 * 470 - 30 = 289.6.
// The edges do not belong to the zone, so none of them pours.
TEST_F (Can, PressAndReleaseOutsideTheZoneSendsNoGesture)
{
    frame();
    const struct
    {
        juce::Point<float> at;
    } places[] = { { { 40.0f, 150.0f } }, { { 1012.0f, 150.0f } }, { { 500.0f, 0.68f * 470.0f - 30.0f } } };
    for (const auto& p : places)
    {
        grabAndMoveTo (p.at);
        frame();
        EXPECT_FALSE (garden.pouring) << p.at.toString();
        view.mouseUp (mouseAt (p.at));
    }
    // a click on the resting can, released before the next frame
    view.mouseDown (mouseAt (garden.canPos));
    // Press and release fall between two frames, so by the time pouring is decided the can is no
    // longer held.
    view.mouseUp (mouseAt (garden.canPos));
    frame();
    EXPECT_EQ (host.begins, 0);
    EXPECT_EQ (host.ends, 0);
    EXPECT_EQ (waterPercent(), 0.0f);
}

TEST_F (Can, LeavingTheZoneEndsTheGestureAndComingBackOpensANewOne)
{
    frame();
    grabAndMoveTo (overThePlants);
    frame();
    EXPECT_EQ (host.begins, 1);
    view.mouseDrag (mouseAt ({ 500.0f, 400.0f })); // down into the soil
    EXPECT_EQ (host.ends, 0) << "decided at the next frame, not at the mouse event";
    frame();
    EXPECT_EQ (host.ends, 1);
    EXPECT_TRUE (garden.dragging);
    EXPECT_FALSE (garden.pouring);

    // The can is still held, so coming back needs no new press, yet the host gets a second gesture
    // because the first was closed on leaving.
    view.mouseDrag (mouseAt (overThePlants));
    frame();
    EXPECT_EQ (host.begins, 2);
    view.mouseUp (mouseAt (overThePlants));
    EXPECT_EQ (host.ends, 2);
    EXPECT_FALSE (host.isInGesture);
}

TEST_F (Can, WaterStopsAtItsMaximum)
{
    // Two seconds of pouring would add 30 and reach 155; the value has to stop at the top of the
    // range, exactly.
    setPlain (pid::water, 125.0f);
    frame();
    grabAndMoveTo (overThePlants);
    for (int f = 0; f < 120; ++f)
        frame();
    EXPECT_EQ (waterPercent(), (float) controls::water.high);
    view.mouseUp (mouseAt (overThePlants));
}

TEST_F (Can, AFrameThatTookNoTimePoursOneDropAndNoWater)
{
    frame();
    grabAndMoveTo (overThePlants);
    frame();
    const float before = waterPercent();
    const auto drops = garden.particles.size();
    // Repeating the last timestamp gives dt = 0. Water grows by rate times dt and stays put, while
    // the drop is added per pouring frame. No particle ages out either, so the count rises by
    // exactly one.
    view.advance (garden.lastTickMs); // dt = 0
    EXPECT_EQ (waterPercent(), before);
    EXPECT_EQ (garden.particles.size(), drops + 1);
    view.mouseUp (mouseAt (overThePlants));
}

TEST_F (Can, ClosingTheGardenMidPourEndsTheGesture)
{
    // A second view on the same parameters, held by pointer so that it can be destroyed in the
    // middle of a pour. The host watch sees its gestures because both views share the processor's
    // state.
    auto other = std::make_unique<GardenView> (feed, processor.state);
    other->setBounds (0, 0, 1072, 470);
    other->advance (0.0);
    const auto at = other->getModel().canPos;
    other->mouseDown (mouseAt (at));
    other->mouseDrag (mouseAt (overThePlants));
    other->advance (16.0);
    ASSERT_TRUE (other->getModel().pouring);
    EXPECT_TRUE (host.isInGesture);

    // No mouseUp comes before this, so the view's destruction itself has to end the gesture, or
    // the host would keep it open.
    other.reset();
    EXPECT_EQ (host.begins, 1);
    EXPECT_EQ (host.ends, 1);
    EXPECT_FALSE (host.isInGesture);
}

TEST_F (Can, ResizedMovesOnlyARestingCan)
{
    grabAndMoveTo ({ 300.0f, 200.0f });
    // While the can is held, a new size leaves it in the hand.
    view.setBounds (0, 0, 900, 400);
    EXPECT_EQ (garden.canPos, juce::Point<float> (300.0f, 200.0f));
    view.mouseUp (mouseAt ({ 300.0f, 200.0f }));
    frame(); // on its way home
    EXPECT_GT (garden.canPos.x, 100.0f);
    // Once released, a resize puts the can straight at its home, even halfway through its glide.
    view.setBounds (0, 0, 1072, 470);
    EXPECT_EQ (garden.canPos, juce::Point<float> (96.0f, 104.0f));
}

TEST_F (Can, CursorIsDecidedAtMouseMovesOnly)
{
    using Cursor = juce::MouseCursor;
    view.mouseMove (mouseAt ({ 100.0f, 100.0f }));
    EXPECT_EQ (view.getMouseCursor(), Cursor (Cursor::DraggingHandCursor));
    view.mouseMove (mouseAt ({ 600.0f, 100.0f }));
    EXPECT_EQ (view.getMouseCursor(), Cursor (Cursor::NormalCursor));

    garden.canPos = { 600.0f, 100.0f }; // the can glides under a still pointer
    // No mouse event arrives here, so the cursor keeps its earlier shape although the can is now
    // under the pointer.
    frame();
    EXPECT_EQ (view.getMouseCursor(), Cursor (Cursor::NormalCursor));
}
