// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
//
// The CLAP's client linked into this program and driven through the tests' CLAP host, so that
// the test reaches the window behind it: what the user does in the window reaches the host as
// events (the can's pour as one gesture), and what the host sets reaches the window and the
// processor, and is not sent back.
#include "Clap/ClapPlugin.h"
#include "ClapTesting.h"
#include "Editor/Editor.h"
#include "Engine/Controls.h"
#include "support/GardenViewAccess.h"
#include "support/MouseEvents.h"
#include "support/XServer.h"

using namespace plenth;
using namespace plenth::test;
using namespace plenth::test::clap;

extern "C" const clap_plugin_entry_t clap_entry;

namespace
{
struct Heard
{
    int begins = 0, ends = 0, values = 0;
    double lastValue = -1.0;
    bool inOrder = true; // every value inside a gesture
};

/** What the host heard of one parameter, in the order it came. */
Heard heardOf (const EventList& list, clap_id id)
{
    Heard heard;
    bool open = false;
    for (const auto& event : list.events)
    {
        if (event.header.type == CLAP_EVENT_PARAM_VALUE && event.value.param_id == id)
        {
            ++heard.values;
            heard.lastValue = event.value.value;
            heard.inOrder = heard.inOrder && open;
        }
        else if ((event.header.type == CLAP_EVENT_PARAM_GESTURE_BEGIN || event.header.type == CLAP_EVENT_PARAM_GESTURE_END) && event.gesture.param_id == id)
        {
            const bool begins = event.header.type == CLAP_EVENT_PARAM_GESTURE_BEGIN;
            heard.inOrder = heard.inOrder && begins != open;
            open = begins;
            (begins ? heard.begins : heard.ends) += 1;
        }
    }
    return heard;
}

struct LinkedClap : ::testing::Test
{
    void SetUp() override
    {
        ignoreXErrors();
        ASSERT_NE (host.plugin(), nullptr) << linked.error();
        gui = host.extension<clap_plugin_gui_t> (CLAP_EXT_GUI);
        ASSERT_TRUE (gui->create (host.plugin(), CLAP_WINDOW_API_X11, false));
        display = XOpenDisplay (nullptr);
        ASSERT_NE (display, nullptr);
        parent = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 1100, 720, 0, 0, 0);
        XMapWindow (display, parent);
        XSync (display, False);
        const clap_window_t window { CLAP_WINDOW_API_X11, { .x11 = parent } };
        ASSERT_TRUE (gui->set_parent (host.plugin(), &window));
        ASSERT_TRUE (gui->show (host.plugin()));
        host.runMainLoop (300);
        editor = dynamic_cast<Editor*> (plenth::clap::Plugin::of (host.plugin()).processor().getActiveEditor());
        ASSERT_NE (editor, nullptr);
        water = parameterId (host, controls::water.name);
    }

    void TearDown() override
    {
        if (gui != nullptr)
            gui->destroy (host.plugin());
        if (display != nullptr)
        {
            XDestroyWindow (display, parent);
            XCloseDisplay (display);
        }
        EXPECT_TRUE (host.record.wrongThreadCalls.empty()) << host.record.wrongThreadCalls.front();
    }

    /** The can grabbed and held over the plants for the time given, then let go. */
    void pour (int milliseconds)
    {
        auto& view = editor->garden;
        const auto can = GardenViewAccess::model (view).canPos;
        view.mouseDown (mouseEventOn (view, can));
        view.mouseDrag (mouseEventOn (view, { 500.0f, 150.0f }));
        host.runMainLoop (milliseconds);
        view.mouseUp (mouseEventOn (view, { 500.0f, 150.0f }));
        host.runMainLoop (50);
    }

    ClapFile linked { clap_entry };
    ClapHost host { linked, pluginId };
    const clap_plugin_gui_t* gui = nullptr;
    Display* display = nullptr;
    ::Window parent = 0;
    Editor* editor = nullptr;
    clap_id water = CLAP_INVALID_ID;
};
} // namespace

TEST_F (LinkedClap, ThePourReachesAHostThatIsNotProcessingInAFlush)
{
    host.sent.clear();
    pour (700);
    ASSERT_GT (host.record.flushRequests, 0) << "the host is asked to flush";
    const auto* params = host.extension<clap_plugin_params_t> (CLAP_EXT_PARAMS);
    params->flush (host.plugin(), EventList().input(), host.sent.output());
    const auto heard = heardOf (host.sent, water);
    EXPECT_EQ (heard.begins, 1);
    EXPECT_EQ (heard.ends, 1);
    EXPECT_GT (heard.values, 3);
    EXPECT_TRUE (heard.inOrder) << "begin, the values, end";
    EXPECT_NEAR (heard.lastValue, valueOf (host, controls::water.name), 1e-9);
    EXPECT_GT (heard.lastValue, 5.0) << "15 % a second";
}

TEST_F (LinkedClap, ThePourReachesAProcessingHostInItsProcessCallsAndTheHostsValuesReachTheWindow)
{
    host.activate (48000.0, 512);
    host.plugin()->start_processing (host.plugin());
    std::vector<std::vector<float>> audio (2, std::vector<float> (512, 0.0f));
    float* channels[] = { audio[0].data(), audio[1].data() };
    const EventList none;
    const auto playWhile = [&] (int milliseconds)
    {
        for (int t = 0; t < milliseconds; t += 10)
        {
            host.process (channels, 2, 512, none);
            host.runMainLoop (10);
        }
    };

    host.sent.clear();
    auto& view = editor->garden;
    view.mouseDown (mouseEventOn (view, GardenViewAccess::model (view).canPos));
    view.mouseDrag (mouseEventOn (view, { 500.0f, 150.0f }));
    playWhile (700);
    view.mouseUp (mouseEventOn (view, { 500.0f, 150.0f }));
    playWhile (50);
    const auto heard = heardOf (host.sent, water);
    EXPECT_EQ (heard.begins, 1);
    EXPECT_EQ (heard.ends, 1);
    EXPECT_GT (heard.values, 3);
    EXPECT_TRUE (heard.inOrder);
    EXPECT_EQ (host.record.flushRequests, 0) << "a processing host hears it in process";

    // the host's automation: in force in the very block, on the knob once the main thread runs,
    // and never sent back as the user's
    host.sent.clear();
    EventList automation;
    automation.addValue (100, water, 80.0);
    host.process (channels, 2, 512, automation);
    EXPECT_EQ (plenth::clap::Plugin::of (host.plugin()).processor().getParameters()[0]->getCurrentValueAsText(), "80 %");
    host.runMainLoop (100);
    EXPECT_DOUBLE_EQ (editor->waterKnob.getSlider().getValue(), 80.0) << "the knob shows it";
    playWhile (50);
    EXPECT_EQ (heardOf (host.sent, water).values, 0) << "no echo";
    host.plugin()->stop_processing (host.plugin());
}
