// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
// The watering can: grabbing it, pouring it over the plants (one host gesture on Water per
// pour) and its glide home.
#include "GardenModel.h"

#include <cmath>

namespace plenth
{
namespace
{
    const juce::Point<float> restingPlace { 96.0f, 104.0f };
    constexpr float pouringTilt = 0.55f; // radians
    constexpr float waterPercentPerSecond = 15.0f;
} // namespace

void GardenModel::setSize (float newWidth, float newHeight)
{
    width = newWidth;
    height = newHeight;
    canHome = restingPlace;
    if (! dragging)
        canPos = canHome;
}

juce::Rectangle<float> GardenModel::canBounds() const
{
    return { canPos.x - 47.0f, canPos.y - 48.0f, 110.0f, 84.0f };
}

juce::Point<float> GardenModel::spout() const
{
    // the can-local point (61, -25), turned by the tilt
    const float c = std::cos (tilt), s = std::sin (tilt);
    return { canPos.x + 61.0f * c + 25.0f * s, canPos.y + 61.0f * s - 25.0f * c };
}

bool GardenModel::grab (juce::Point<float> p)
{
    // contains() takes the left and top edges in, the right and bottom edges out
    if (! canBounds().contains (p))
        return false;
    dragging = true;
    grabOffset = canPos - p;
    return true;
}

void GardenModel::dragTo (juce::Point<float> p)
{
    if (dragging)
        canPos = p + grabOffset;
}

void GardenModel::release()
{
    if (pouring)
        controls.endPour();
    dragging = false;
    pouring = false;
}

//==============================================================================
void GardenModel::pour (double dt)
{
    // The zone is decided once a frame, so leaving or entering it acts at the next frame.
    const bool isOverPlants = canPos.y < groundLine() - 30.0f && canPos.x > 40.0f && canPos.x < width - 60.0f;
    const bool nowPouring = dragging && isOverPlants;
    if (nowPouring && ! pouring)
    {
        controls.beginPour();
        waterCarry = 0.0f;
    }
    else if (! nowPouring && pouring)
        controls.endPour();
    pouring = nowPouring;

    tilt += (float) (1.0 - std::exp (-dt / 0.14)) * ((pouring ? pouringTilt : 0.0f) - tilt);

    if (! pouring)
        return;
    // The parameter keeps Water on its 0.1 % step; what the rounding takes from one frame's
    // raise is carried to the next, so Water climbs 15 % a second at any frame rate.
    const float current = controls.waterPercent();
    const float raised = std::min (current + waterCarry + waterPercentPerSecond * (float) dt, (float) controls::water.high);
    controls.setWaterPercent (raised);
    waterCarry = raised - controls.waterPercent();
    emitDrops (dt);
}

void GardenModel::emitDrops (double dt)
{
    // two drops a frame at 60 Hz; at least one, even in a frame that took no time
    const int count = (int) (90.0 * dt) + 1;
    const auto tip = spout();
    for (int n = 0; n < count; ++n)
    {
        const float u1 = rng.nextFloat(), u2 = rng.nextFloat(), u3 = rng.nextFloat(), u4 = rng.nextFloat();
        const float spread = (u1 - 0.5f) * 0.6f;
        const float speed = 70.0f + 40.0f * u4;
        const float angle = tilt + 0.35f + spread;
        Particle drop;
        drop.pos = tip + juce::Point<float> (u2 * 6.0f - 3.0f, u3 * 6.0f - 3.0f);
        drop.vel = { speed * std::cos (angle), speed * std::sin (angle) };
        particles.push_back (drop);
    }
}

void GardenModel::returnCan (double dt)
{
    if (! dragging)
        canPos += (canHome - canPos) * (float) (1.0 - std::exp (-dt / 0.15));
}

} // namespace plenth
