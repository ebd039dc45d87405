// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "GardenFixture.h"
#include "GardenViewAccess.h"
#include "Processor/Processor.h"

namespace plenth::test
{

/** The garden on the screen: a view of the editor's garden size on a processor's parameters,
    fed by the fixture's columns. garden is the view's model. */
struct GardenViewFixture : GardenDriver
{
    GardenViewFixture() { view.setBounds (0, 0, 1072, 470); }

    GardenModel& model() override { return GardenViewAccess::model (view); }
    void advance (double nowMs) override { view.advance (nowMs); }

    void setPlain (const juce::String& id, float value)
    {
        auto* p = processor.state.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    float waterPercent() { return processor.state.getRawParameterValue (pid::water)->load(); }

    Processor processor;
    GardenView view { feed, processor.state };
    GardenModel& garden = GardenViewAccess::model (view);
};

} // namespace plenth::test
