// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
//
// The editor under the X server's own pointer, moved as a user moves the mouse. The pointer is
// the whole screen's, and every window under it hears it, so these tests run apart from all
// others.
#include "Editor/Editor.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include "support/XServer.h" // after GoogleTest, whose names Xlib's macros would take

using namespace plenth;
using namespace plenth::test;

TEST (EditorUnderThePointer, TooltipsWatchTheMouseOnlyWhileItIsOverTheWindow)
{
    // JUCE's tooltip window asks the window system where the mouse is many times a second for
    // as long as it exists: a window the mouse is not over has none, and one it comes to
    // shows its tips as before. The X server's own pointer is moved, so the window hears it
    // come and go as it hears a user's.
    Processor processor;
    Editor editor (processor);
    ignoreXErrors();
    const juce::Point<int> away { editor.getWidth() + 60, editor.getHeight() + 60 }; // the window opens at the screen's corner
    juce::Desktop::setMousePosition (away);
    editor.addToDesktop (0);
    editor.setVisible (true);
    editor.toFront (true); // JUCE shows tips only in the application that has the focus
    ASSERT_TRUE (dispatchUntil ([]
                                { return juce::Process::isForegroundProcess(); }));
    const auto moveTo = [] (juce::Component& part)
    {
        juce::Desktop::setMousePosition (part.getScreenBounds().getCentre());
        return dispatchUntil ([&part]
                              { return part.isMouseOver(); });
    };
    const auto showsATip = [&editor]
    { return dispatchUntil ([&]
                            { return editor.tooltips != nullptr && editor.tooltips->isVisible(); },
                            3000); };
    EXPECT_EQ (editor.tooltips, nullptr) << "the mouse has not come yet";

    ASSERT_TRUE (moveTo (editor.waterKnob.getSlider()));
    EXPECT_TRUE (showsATip()) << "the Water knob's tip";
    ASSERT_TRUE (moveTo (editor.garden));
    EXPECT_NE (editor.tooltips, nullptr) << "from one part to another the mouse stays over the window";
    {
        juce::Component cover; // another window, opening over this one under the still mouse
        cover.setBounds (editor.getScreenBounds());
        cover.addToDesktop (0);
        cover.setVisible (true);
        EXPECT_TRUE (dispatchUntil ([&editor]
                                    { return editor.tooltips == nullptr; }))
            << "the other window has the mouse";
        cover.removeFromDesktop();
    }
    EXPECT_TRUE (dispatchUntil ([&editor]
                                { return editor.tooltips != nullptr; }))
        << "and gives it back as it closes";

    juce::Desktop::setMousePosition (away);
    EXPECT_TRUE (dispatchUntil ([&editor]
                                { return editor.tooltips == nullptr; }))
        << "the mouse left the window";
    ASSERT_TRUE (moveTo (editor.sunKnob.getSlider()));
    EXPECT_TRUE (showsATip()) << "and came back";
    editor.removeFromDesktop();
}
