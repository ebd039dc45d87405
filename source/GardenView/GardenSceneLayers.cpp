// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
// The garden scene, back to front: sky, sun, clouds, hills, soil, roots, meadow, grass,
// plants, sparkles, puddle, bee and particles. paint() reads the model and changes nothing.
#include "GardenPalette.h"
#include "GardenScene.h"
#include "GardenSky.h"

#include <cmath>

namespace plenth
{
using namespace garden;

namespace
{
    constexpr float twoPi = juce::MathConstants<float>::twoPi;

    float frac (float v) { return v - std::trunc (v); }

    /** A column's look, fixed by its serial number so a plant keeps it as it scrolls. */
    struct ColumnLook
    {
        explicit ColumnLook (std::int64_t serial)
            : k ((std::uint32_t) ((((std::uint64_t) serial * 2654435761ull) >> 7) & 0x7FFFFFFFull))
        {
        }

        float rootBend() const { return (float) (k % 9) - 4.0f; }
        float rootEnd() const { return (float) ((k / 9) % 13) - 6.0f; }
        juce::Colour stem() const { return stemGreens[k % 6]; }
        juce::Colour leaf() const { return leafGreens[(k / 7) % 6]; }
        bool leansRight() const { return (k & 1u) != 0; }
        bool hasLeafLeft() const { return (k & 2u) != 0; }
        bool hasFlower() const { return k % 3 != 0; }
        float flowerTurn() const { return (float) (k % 10); }

        std::uint32_t k;
    };

    /** Where the plant row stands in a component of width w and height h. */
    struct Row
    {
        Row (float w, float h, double scrollPosition)
            : ground (0.68f * h)
            , right (w - 90.0f)
            , spacing ((w - 130.0f) / 200.0f)
            , plantScale (ground - 50.0f)
            , scroll (scrollPosition)
        {
        }

        /** The oldest column drawn, with the newest 201 (and a little more while scrolling). */
        std::int64_t first() const { return std::max<std::int64_t> ((std::int64_t) std::floor (scroll), 201) - 201; }
        float x (std::int64_t serial) const { return right - (float) (scroll - (double) serial) * spacing - spacing / 2.0f; }
        bool isShown (std::int64_t serial) const { return x (serial) >= 40.0f - spacing; }

        float ground, right, spacing, plantScale;
        double scroll;
    };

    juce::Colour wilted (juce::Colour green, float thirstAmount, float tooLoud)
    {
        return green.interpolatedWith (thirstyCol, thirstAmount)
            .interpolatedWith (wiltCol, std::min (2.0f * tooLoud, 1.0f) * 0.6f)
            .interpolatedWith (deadCol, tooLoud);
    }

    /** Fills the band from top to bottom with a vertical gradient. */
    void fillVerticalGradient (juce::Graphics& g, float width, float top, float bottom, juce::Colour topColour, juce::Colour bottomColour)
    {
        g.setGradientFill (juce::ColourGradient (topColour, 0.0f, top, bottomColour, 0.0f, bottom, false));
        g.fillRect (juce::Rectangle<float> (0.0f, top, width, bottom - top));
    }

    juce::Rectangle<float> ellipseAround (juce::Point<float> centre, float width, float height)
    {
        return juce::Rectangle<float> (width, height).withCentre (centre);
    }

    void fillEllipseAround (juce::Graphics& g, juce::Point<float> centre, float width, float height)
    {
        g.fillEllipse (ellipseAround (centre, width, height));
    }

    const juce::Colour sunDisc (0xffffcf3a);

    bool showsSparkles (const GardenModel& model) { return model.ripeness > 0.4f && model.tooLoud < 0.2f; }

    /** The bee's body's middle at the model's time. */
    juce::Point<float> beeAt (const GardenModel& model)
    {
        const float ground = model.groundLine(), scale = ground - 50.0f;
        const auto t = model.time;
        return { model.width - 94.0f + 4.0f * (float) std::sin (1.7 * t), ground - 0.9f * scale + 6.0f * (float) std::sin (3.0 * t) };
    }

    /** The puddle of an over-watered garden; its rings widen inside it. */
    juce::Rectangle<float> puddleOf (const GardenModel& model)
    {
        const juce::Point<float> centre ((model.width - 50.0f) / 2.0f, model.groundLine() + 6.0f);
        return ellipseAround (centre, (model.width - 130.0f) * (0.3f + 0.6f * model.overWater), 10.0f + 18.0f * model.overWater);
    }

    /** A leaf's ellipse: it flutters as it spins. */
    juce::Rectangle<float> leafArea (const GardenModel::Particle& p)
    {
        return juce::Rectangle<float> (1.8f * p.size, p.size * (0.6f + 0.4f * std::abs (std::sin (p.phase)))).withCentre (p.pos);
    }

    /** The far end of a drop's streak, behind it along its flight. */
    juce::Point<float> dropTail (const GardenModel::Particle& p)
    {
        const float speed = std::max (p.vel.getDistanceFromOrigin(), 1.0f);
        return p.pos - p.vel * (6.0f / speed);
    }
} // namespace

//==============================================================================
void GardenScene::paintSky (juce::Graphics& g, float sun, float mood) const
{
    // A dark Sun setting or a too-loud master greys the sky.
    const float ground = model.groundLine();
    const auto top = skyTop.interpolatedWith (juce::Colour (0xff9aa7ad), 0.5f * std::max (-sun, 0.0f) + 0.35f * mood);
    fillVerticalGradient (g, (float) getWidth(), 0.0f, ground, top, skyLow);
}

void GardenScene::paintSunGlow (juce::Graphics& g, float sun) const
{
    const juce::Point<float> centre = sunCentre ((float) getWidth());
    const juce::Colour glow (0xffffe27a);
    const float r = 40.0f + 14.0f * (1.0f + sun);
    g.setGradientFill (juce::ColourGradient (glow.withAlpha (0.55f + 0.3f * std::max (sun, 0.0f)), centre,
                                             glow.withAlpha (0.0f), centre.translated (1.6f * r, 0.0f), true));
    fillEllipseAround (g, centre, 3.2f * r, 3.2f * r);

    // the disc stays inside the rays' inner ends, so it can sit under them
    g.setColour (sunDisc);
    fillEllipseAround (g, centre, 2.0f * sunDiscRadius, 2.0f * sunDiscRadius);
}

void GardenScene::paintSunRays (float sun)
{
    // The rays turn slowly and lengthen with Sun.
    const juce::Point<float> centre = sunCentre ((float) getWidth());
    const float end = rayEnd (sun);
    painter.startGroup (sunDisc);
    for (int n = 0; n < 12; ++n)
    {
        const float a = rayTurnPerSecond * (float) model.time + (float) n * twoPi / 12.0f;
        const juce::Point<float> direction (std::cos (a), std::sin (a));
        painter.addLine (centre + direction * 36.0f, centre + direction * end, 3.0f, false);
    }
    painter.finishGroup();

    if (sun < -0.05f)
    {
        const auto cloud = juce::Colour (0xffe9eef2).withAlpha (std::min (-1.3f * sun, 1.0f));
        for (auto offset : { juce::Point<float> (-20.0f, 84.0f), { 8.0f, 76.0f }, { 30.0f, 88.0f }, { 0.0f, 92.0f } })
        {
            painter.fillEllipse (ellipseAround ({ centre.x + offset.x, offset.y }, 54.0f, 40.0f), cloud);
        }
    }
}

void GardenScene::paintClouds()
{
    const auto white = juce::Colours::white.withAlpha (0.85f);
    for (int c = 0; c < numClouds; ++c)
    {
        const auto centre = cloudCentre (c, (float) getWidth(), model.time);
        for (auto puff : cloudPuffs)
            painter.fillEllipse (ellipseAround (centre + puff, 48.0f, 30.0f), white);
    }
}

void GardenScene::paintHills (juce::Graphics& g, float mood) const
{
    const auto w = (float) getWidth();
    const float ground = model.groundLine();
    const juce::Colour dry (0xffc9b98a);
    const auto hill = [&] (juce::Colour colour, auto heightAt)
    {
        juce::Path p;
        p.startNewSubPath (0.0f, ground);
        for (float x = 0.0f; x <= w; x += 20.0f)
            p.lineTo (x, heightAt (x));
        p.lineTo (w, ground);
        p.closeSubPath();
        g.setColour (colour.interpolatedWith (dry, 0.5f * mood).withAlpha (0.8f));
        g.fillPath (p);
    };
    hill (juce::Colour (0xffb9dca0), [ground] (float x)
          { return ground - 26.0f - 22.0f * std::sin (x / 180.0f); });
    hill (juce::Colour (0xffa6d08f), [ground] (float x)
          { return ground - 44.0f - 22.0f * std::sin (x / 250.0f + 1.7f); });
}

void GardenScene::paintSoil (juce::Graphics& g) const
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    const float ground = model.groundLine();
    fillVerticalGradient (g, w, ground, h, soilTop, soilLow);

    g.setColour (juce::Colours::black.withAlpha (0.12f));
    for (int n = 0; n < 90; ++n)
        g.fillEllipse (std::fmod (97.3f * (float) n, w), ground + 10.0f + std::fmod (53.7f * (float) n, h - ground - 14.0f),
                       3.0f + (float) (n % 3), n % 2 == 0 ? 2.0f : 3.0f);
}

void GardenScene::paintRoots()
{
    if (model.newest < 0)
        return;
    const Row row ((float) getWidth(), (float) getHeight(), model.scroll);
    const float ground = row.ground, depth = (float) getHeight() - ground - 18.0f;

    // Loud input makes long roots.
    painter.startUnion (juce::Colour (0xffd9b98a).withAlpha (0.55f));
    for (auto i = row.first(); i <= model.newest; ++i)
    {
        const float a = model.inPeak[(size_t) (i % GardenModel::historySize)] * depth;
        if (a < 1.0f || ! row.isShown (i))
            continue;
        const ColumnLook look (i);
        const float x = row.x (i);
        painter.addQuadratic ({ x, ground + 2.0f }, { x + look.rootBend(), ground + a / 2.0f }, { x + look.rootEnd(), ground + 2.0f + a }, 1.6f);
    }
    painter.finishGroup();
}

void GardenScene::paintMeadow()
{
    if (model.newest < 0)
        return;
    const Row row ((float) getWidth(), (float) getHeight(), model.scroll);
    std::vector<juce::Point<float>> meadow;
    meadow.reserve ((size_t) (model.newest - row.first() + 1));
    for (auto i = row.first(); i <= model.newest; ++i)
        meadow.push_back ({ row.x (i), row.ground - 0.42f * row.plantScale * model.plantSize[(size_t) (i % GardenModel::historySize)] * (1.0f - 0.5f * model.tooLoud) });
    painter.fillDownTo (meadow, row.ground,
                        juce::Colour (0xff2f7a3c).interpolatedWith (thirstyCol, 0.85f * model.thirst).interpolatedWith (deadCol, model.tooLoud).withAlpha (0.5f));
}

void GardenScene::placeGrass()
{
    // a band of blades along the ground line, four pixels deep; it moves only with the size
    const auto w = (float) getWidth();
    const float ground = model.groundLine();
    grassBlades.clear();
    for (float x = 0.0f; x <= w; x += 6.0f)
        grassBlades.push_back ({ x, ground - 3.0f - 2.0f * std::sin (0.7f * x) });
    grassBlades.push_back ({ w, ground + 4.0f });
}

void GardenScene::paintGrass (float mood)
{
    if (grassBlades.size() >= 2)
        painter.fillDownTo (grassBlades, model.groundLine() + 4.0f, grassDark.interpolatedWith (deadCol, 0.6f * mood));
}

void GardenScene::paintPlants (juce::Colour flowerColour)
{
    if (model.newest < 0)
        return;
    const Row row ((float) getWidth(), (float) getHeight(), model.scroll);
    const float ground = row.ground, scale = row.plantScale;
    const std::int64_t first = row.first();

    // Only the tallest plants of the window flower.
    float tallest = 0.0f;
    for (auto i = std::max<std::int64_t> (model.newest - (GardenModel::windowSize - 1), 0); i <= model.newest; ++i)
        tallest = std::max (tallest, model.plantSize[(size_t) (i % GardenModel::historySize)]);
    const float threshold = 0.6f * std::max (0.001f, tallest);
    const float bloom = model.ripeness * (1.0f - model.tooLoud);
    const float stemWidth = juce::jlimit (1.4f, 3.0f, 0.45f * row.spacing);

    /** Where one plant's parts are this frame. */
    struct Plant
    {
        juce::Point<float> base, bend, top;
        ColumnLook look;
        juce::Rectangle<float> leaf; // empty: no leaf
        float petal = 0.0f;          // petal size; 0: no flower
        bool bud = false;
    };
    std::vector<Plant> plants;
    plants.reserve ((size_t) std::max<std::int64_t> (model.newest - first + 1, 0));
    for (auto i = first; i <= model.newest; ++i)
    {
        const float size = model.plantSize[(size_t) (i % GardenModel::historySize)];
        const float d = size * scale;
        if (d < 2.0f || ! row.isShown (i))
            continue;
        Plant plant { {}, {}, {}, ColumnLook (i), {}, 0.0f, false };
        const float x = row.x (i);

        // Healthy plants sway; too-loud plants stop swaying, lean and sag; over-watered ones
        // lean and shrink a little.
        const auto sway = 2.5f * (float) std::sin (1.3 * model.time + 0.37 * (double) (i % 97));
        const float lean = (0.22f * model.tooLoud + 0.1f * model.overWater) * d * (plant.look.leansRight() ? 1.0f : -1.0f);
        const float tx = x + lean + (1.0f - model.tooLoud) * sway * d / scale;
        const float ty = ground - d * (1.0f - 0.45f * model.tooLoud - 0.1f * model.overWater);
        plant.base = { x, ground };
        plant.bend = { x, ground - 0.6f * d };
        plant.top = { tx, ty };

        if (d > 26.0f)
        {
            // leaves droop as the garden gets too loud
            const float s = std::min (3.0f + 0.04f * d, 9.0f) * (1.0f - 0.6f * model.tooLoud) * (1.0f - 0.35f * model.thirst);
            const juce::Point<float> anchor (x + 0.35f * (tx - x), ground - 0.42f * d);
            const juce::Point<float> centre (anchor.x + (plant.look.hasLeafLeft() ? -s : s), anchor.y + s * model.tooLoud);
            plant.leaf = juce::Rectangle<float> (2.2f * s, s).withCentre (centre);
        }

        if (size > threshold && plant.look.hasFlower())
        {
            if (bloom > 0.03f)
                plant.petal = (5.0f * size + 2.2f) * bloom;
            else
                plant.bud = model.tooLoud > 0.25f;
        }
        plants.push_back (plant);
    }

    // Plant by plant, as a plant grows: its stem, its leaf over the stem, then its flower (five
    // petals, each laid on its own, and the heart over them) or its dead bud.
    std::array<juce::Colour, 6> stems, leaves;
    for (size_t c = 0; c < stems.size(); ++c)
    {
        stems[c] = wilted (stemGreens[c], 0.85f * model.thirst, model.tooLoud);
        leaves[c] = wilted (leafGreens[c], 0.8f * model.thirst, model.tooLoud);
    }
    for (const auto& p : plants)
    {
        painter.startGroup (stems[p.look.k % 6]);
        painter.addQuadratic (p.base, p.bend, p.top, stemWidth);
        painter.finishGroup();
        if (! p.leaf.isEmpty())
            painter.fillEllipse (p.leaf, leaves[(p.look.k / 7) % 6]);
        if (p.petal > 0.0f)
        {
            painter.startGroup (flowerColour.withAlpha (0.95f));
            for (int n = 0; n < 5; ++n)
            {
                const float a = p.look.flowerTurn() + (float) n * twoPi / 5.0f;
                painter.addEllipse (ellipseAround (p.top + juce::Point<float> (std::cos (a), std::sin (a)) * (0.8f * p.petal), 1.3f * p.petal, 1.3f * p.petal));
            }
            painter.finishGroup();
            painter.fillEllipse (ellipseAround (p.top, 0.9f * p.petal, 0.9f * p.petal), juce::Colour (0xfffff2a8));
        }
        else if (p.bud)
        {
            painter.fillEllipse (ellipseAround (p.top, 4.0f, 4.0f), juce::Colour (0xff5e4128).withAlpha (model.tooLoud));
        }
    }
}

juce::Range<float> GardenScene::rowHeights() const
{
    const Row row ((float) getWidth(), (float) getHeight(), model.scroll);
    float tallest = 0.0f, deepest = 0.0f;
    for (auto i = row.first(); i <= model.newest; ++i)
    {
        if (! row.isShown (i))
            continue;
        tallest = std::max (tallest, model.plantSize[(size_t) (i % GardenModel::historySize)]);
        deepest = std::max (deepest, model.inPeak[(size_t) (i % GardenModel::historySize)]);
    }

    // A plant reaches no higher than its size and, in flower, its petals 1.45 petal sizes
    // further; a sparkle rises 18 pixels over the tallest band; a root ends its length under
    // the ground. Four pixels more for the stems' and roots' width and the antialiasing.
    const float bloom = model.ripeness * (1.0f - model.tooLoud);
    float top = row.ground - tallest * row.plantScale - 1.45f * (5.0f * tallest + 2.2f) * bloom;
    if (showsSparkles (model))
        top = std::min (top, row.ground - 0.95f * row.plantScale - 20.0f);
    const float depth = (float) getHeight() - row.ground - 18.0f;
    const float bottom = std::max (row.ground + 4.0f, row.ground + 3.0f + deepest * depth);
    return { top - 4.0f, bottom + 4.0f };
}

juce::Rectangle<float> GardenScene::beeArea() const
{
    // the wings rise 13 pixels over the body's middle, the head reaches 12 to the right
    const auto b = beeAt (model);
    return juce::Rectangle<float>::leftTopRightBottom (b.x - 10.0f, b.y - 14.0f, b.x + 13.0f, b.y + 7.0f);
}

juce::Rectangle<float> GardenScene::puddleArea() const
{
    return model.overWater > 0.01f ? puddleOf (model).expanded (1.0f) : juce::Rectangle<float>();
}

juce::Rectangle<float> GardenScene::particlesArea() const
{
    juce::Rectangle<float> area;
    for (const auto& p : model.particles)
    {
        const auto shape = p.kind == Particle::Kind::leaf ? leafArea (p) : juce::Rectangle<float> (p.pos, dropTail (p)).expanded (0.9f);
        area = area.isEmpty() ? shape : area.getUnion (shape);
    }
    return area;
}

void GardenScene::paintSparkles()
{
    if (! showsSparkles (model))
        return;
    const Row row ((float) getWidth(), (float) getHeight(), model.scroll);
    const auto t = (float) model.time;
    for (int n = 0; n < 14; ++n)
    {
        // each sparkle rises 18 pixels and fades in and out once a cycle
        const float ph = frac (0.7f * t + 0.137f * (float) n);
        const float x = 40.0f + std::fmod (197.0f * (float) n + 9.0f * t, (float) getWidth() - 130.0f);
        const float y = row.ground - row.plantScale * (0.55f + 0.4f * frac (0.61f * (float) n)) - 18.0f * ph;
        painter.fillEllipse (ellipseAround ({ x, y }, 3.0f, 3.0f), juce::Colours::white.withAlpha (std::sin (juce::MathConstants<float>::pi * ph) * 0.6f * model.ripeness));
    }
}

void GardenScene::paintPuddle()
{
    if (! (model.overWater > 0.01f))
        return;
    const auto puddle = puddleOf (model);
    const auto centre = puddle.getCentre();
    const float width = puddle.getWidth(), height = puddle.getHeight();
    painter.fillEllipse (puddle, water.withAlpha (0.75f));

    // rings widen from the middle, a new one every 0.56 s
    for (int n = 0; n < 3; ++n)
    {
        const float scale = 0.2f + 0.6f * frac (0.6f * (float) model.time + (float) n / 3.0f);
        painter.startGroup (juce::Colours::white.withAlpha (0.5f));
        painter.addEllipseOutline (ellipseAround (centre, width * scale, height * scale), 1.0f);
        painter.finishGroup();
    }
}

void GardenScene::paintBee (juce::Graphics& g) const
{
    const auto t = model.time;
    const auto b = beeAt (model);

    // the wings beat fast while the music plays
    const bool isPlaying = model.idle < 0.3;
    const float wingHeight = 7.0f + 5.0f * std::abs ((float) std::sin ((isPlaying ? 30.0 : 6.0) * t));
    g.setColour (juce::Colours::white.withAlpha (0.8f));
    g.fillEllipse (b.x - 9.0f, b.y - 7.0f - wingHeight / 2.0f, 10.0f, wingHeight);
    g.fillEllipse (b.x - 1.0f, b.y - 7.0f - wingHeight / 2.0f, 10.0f, wingHeight);

    g.setColour (juce::Colour (0xffffc83d));
    g.fillEllipse (b.x - 9.0f, b.y - 6.0f, 18.0f, 12.0f);
    g.setColour (ink);
    g.fillRect (b.x - 4.2f, b.y - 5.5f, 2.4f, 11.0f);
    g.fillRect (b.x + 1.8f, b.y - 5.5f, 2.4f, 11.0f);
    fillEllipseAround (g, { b.x + 9.0f, b.y - 1.0f }, 6.0f, 6.0f);
}

void GardenScene::paintParticles()
{
    // Drops, and leaves still in the air, are alike enough to be drawn at once; a leaf on the
    // ground fades on its own.
    const juce::Colour leafColour (0xff8a5d30);
    for (const auto& p : model.particles)
    {
        if (p.kind == Particle::Kind::leaf && p.life < 1.0f)
            painter.fillEllipse (leafArea (p), leafColour.withAlpha (p.life));
    }
    painter.startGroup (leafColour);
    for (const auto& p : model.particles)
        if (p.kind == Particle::Kind::leaf && p.life >= 1.0f)
            painter.addEllipse (leafArea (p));
    painter.finishGroup();
    painter.startUnion (water.withAlpha (0.85f));
    for (const auto& p : model.particles)
    {
        if (p.kind != Particle::Kind::leaf)
            painter.addLine (p.pos, dropTail (p), 1.8f, false);
    }
    painter.finishGroup();
}

} // namespace plenth
