// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
//
// The garden painted offscreen at the editor's size in each of its states, driven through its
// model by columns and parameters. Writes garden-*.png for people to look at and checks colours
// at points that follow from the geometry.
#include "Theme.h"
#include "support/GardenViewFixture.h"
#include "support/MouseEvents.h"
#include "support/Pictures.h"

#include <cmath>
#include <functional>
#include <map>

using namespace plenth;
using namespace plenth::test;

namespace
{
const juce::Colour skyTop (0xffa9d8ee), soilTop (0xff7b5537), soilLow (0xff4f3423), board (0xfff7e6c4);
const juce::Colour okCol (0xff2e8a47), warnCol (0xffc77a1e), badCol (0xffc0392b), thirstyText (0xff8a7a1e);
constexpr float ground = 0.68f * 470.0f;

struct GardenPicture : GardenViewFixture
{
    GardenPicture() { view.setLookAndFeel (&lookAndFeel); }
    ~GardenPicture() override { view.setLookAndFeel (nullptr); }

    /** Plays seconds of a song whose output peaks vary like music (scaled by peakScale), at
        a steady loudness. */
    void grow (double seconds, float lufs, float inputShare = 0.6f)
    {
        if (garden.lastTickMs < 0.0)
            frame();
        const int frames = (int) std::lround (seconds * 60.0);
        for (int f = 0; f < frames; ++f)
        {
            columnClock += 1.0 / 60.0;
            while (columnClock >= 0.04)
            {
                const auto n = (double) ++columnsPlayed;
                const auto peak = peakScale * (float) (0.3 + 0.3 * std::abs (std::sin (0.21 * n)) + 0.35 * std::abs (std::sin (1.37 * n + 0.5)) * std::abs (std::sin (0.05 * n)));
                pushColumn (inputShare * peak, peak, lufs);
                columnClock -= 0.04;
            }
            frame();
        }
    }

    float peakScale = 1.0f;

    /** Grabs the can and holds it at `at`. */
    void holdCanAt (juce::Point<float> at)
    {
        view.mouseDown (mouseEventOn (view, garden.canPos));
        view.mouseDrag (mouseEventOn (view, at));
    }

    juce::Image picture (const juce::String& name)
    {
        auto image = snapshot (view);
        savePicture (image, "garden-" + name);
        return image;
    }

    /** The right end of the status pill along y = 30, found by colour. */
    static int pillRight (const juce::Image& image, int from)
    {
        int x = from;
        while (x < image.getWidth() && image.getPixelAt (x, 30).getRed() > 230)
            ++x;
        return x;
    }

    int columnsPlayed = 0;
    theme::LookAndFeel lookAndFeel;
};
} // namespace

TEST_F (GardenPicture, WaitingShowsTheSignOverSkyAndSoil)
{
    const auto image = picture ("waiting");
    EXPECT_TRUE (looksLike (image, 10, 2, skyTop, 3)) << "sky at the top";
    EXPECT_TRUE (looksLike (image, 346, juce::roundToInt (ground - 130.0f), board, 2)) << "the sign's board";
    const float soilDepth = (ground + 20.0f - ground) / (470.0f - ground);
    EXPECT_TRUE (looksLike (image, 20, juce::roundToInt (ground + 20.0f), soilTop.interpolatedWith (soilLow, soilDepth), 4)) << "soil";
}

TEST_F (GardenPicture, EachStateShowsItsDotPillAndPlants)
{
    const struct
    {
        const char* name;
        int seed;
        float lufs, water, sun;
        GardenModel::State state;
        juce::Colour dot;
    } cases[] = {
        { "thirsty", 0, -24.0f, 40.0f, 0.0f, GardenModel::State::thirsty, thirstyText },
        { "ripe-streaming", 0, -14.0f, 100.0f, 0.0f, GardenModel::State::ripe, okCol },
        { "ripe-balanced", 1, -11.0f, 100.0f, 0.0f, GardenModel::State::ripe, okCol },
        { "ripe-club", 2, -9.0f, 100.0f, 0.0f, GardenModel::State::ripe, okCol },
        { "wilting", 0, -11.3f, 110.0f, 0.0f, GardenModel::State::wilting, warnCol },
        { "dying", 0, -9.0f, (float) controls::water.high, 0.0f, GardenModel::State::dying, badCol },
        { "over-watered", 0, -13.0f, (float) controls::water.high, 0.0f, GardenModel::State::ripe, okCol },
        { "sun-dark", 0, -14.0f, 100.0f, -100.0f, GardenModel::State::ripe, okCol },
        { "sun-bright", 0, -14.0f, 100.0f, 100.0f, GardenModel::State::ripe, okCol },
        { "matched", 0, -14.0f, 100.0f, 0.0f, GardenModel::State::ripe, okCol },
    };
    for (const auto& c : cases)
    {
        GardenView other (feed, processor.state);
        other.setLookAndFeel (&lookAndFeel);
        other.setBounds (0, 0, 1072, 470);
        setPlain (pid::seed, (float) c.seed);
        setPlain (pid::water, c.water);
        setPlain (pid::sun, c.sun);
        const bool matched = juce::String (c.name) == "matched";
        setPlain (pid::match, matched ? 1.0f : 0.0f);
        int n = 0;
        runOther (other, 12.0, [&] (int f)
                  {
                     if (f % 5 < 3) // 36 columns a second: a little faster than the engine, as with a short block
                     {
                         ++n;
                         const auto peak = (float) (0.3 + 0.3 * std::abs (std::sin (0.21 * n)) + 0.35 * std::abs (std::sin (1.37 * n + 0.5)));
                         pushColumn (0.6f * peak, peak, c.lufs);
                     } });
        const auto image = snapshot (other);
        savePicture (image, juce::String ("garden-") + c.name);
        other.setLookAndFeel (nullptr);

        ASSERT_EQ (other.getModel().state(), c.state) << c.name;
        EXPECT_TRUE (looksLike (image, 205, 30, c.dot, 2)) << c.name << ": the status dot";
        // a dark Sun and a too-loud master grey the sky
        const auto sky = skyTop.interpolatedWith (juce::Colour (0xff9aa7ad), 0.5f * std::max (-c.sun / 100.0f, 0.0f) + 0.35f * other.getModel().tooLoud);
        EXPECT_TRUE (looksLike (image, 10, 2, sky, 3)) << c.name << ": the sky";
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (theme::body (13.0f, true), other.getModel().statusMessage(), 0.0f, 0.0f);
        const auto textWidth = glyphs.getBoundingBox (0, -1, true).getWidth();
        EXPECT_NEAR (pillRight (image, juce::roundToInt (216.0f + textWidth + 4.0f)), 190.0f + textWidth + 46.0f, 2.0f) << c.name << ": the pill";
        // Match on: the pill ends with its note, in the warning colour
        EXPECT_EQ (other.getModel().statusMessage().endsWith (GardenModel::matchedNote), matched) << c.name;
        int warm = 0;
        for (int x = 216 + juce::roundToInt (textWidth * 0.7f); x < 216 + juce::roundToInt (textWidth); ++x)
            for (int y = 22; y < 38; ++y)
                warm += looksLike (image, x, y, warnCol, 40) ? 1 : 0;
        if (c.dot != warnCol) // a wilting garden's text has that colour of its own
        {
            EXPECT_EQ (warm > 8, matched) << c.name << ": " << warm << " pixels of the warning colour at the message's end";
        }
    }
}

TEST_F (GardenPicture, StatusTextOfARipeGarden)
{
    grow (12.0, -13.84f);
    EXPECT_EQ (garden.statusMessage(), juce::String (juce::CharPointer_UTF8 ("Ripe \xe2\x9c\x93  -13.8 LUFS  \xc2\xb7  target -14")));
}

TEST_F (GardenPicture, GaugeFillsToTheMarkAndDarkensAboveIt)
{
    // the bar runs from y 46 to ground - 20; the mark stands where Water reaches the seed
    const float bottom = ground - 20.0f, mark = bottom - (bottom - 46.0f) * (float) controls::waterAtTheSeed / (float) controls::water.high;
    const int x = 1072 - 66 + 14, under = juce::roundToInt (mark + 4.0f), over = juce::roundToInt (mark - 4.0f);
    const struct
    {
        float water;
        bool isFilledOverTheMark;
        bool isDark;
    } cases[] = { { 100.0f, false, false }, { 101.0f, false, true }, { (float) controls::water.high, true, true } };
    for (const auto& c : cases)
    {
        setPlain (pid::water, c.water);
        frame();
        const auto image = picture ("gauge-" + juce::String ((int) c.water));
        const auto fill = image.getPixelAt (x, under), above = image.getPixelAt (x, over);
        EXPECT_GT (fill.getBlue() - fill.getRed(), 80) << c.water << ": filled under the mark";
        EXPECT_EQ (fill.getRed() < 75, c.isDark) << c.water << ": " << fill.toDisplayString (true);
        EXPECT_EQ (above.getBlue() - above.getRed() > 80, c.isFilledOverTheMark) << c.water << ": " << above.toDisplayString (true);
    }
}

TEST_F (GardenPicture, PouringWithoutMusicAsksToPressPlay)
{
    frame();
    holdCanAt ({ 230.0f, 140.0f });
    for (int f = 0; f < 30; ++f)
        frame();
    ASSERT_TRUE (garden.pouring);
    const auto image = picture ("pouring");
    EXPECT_TRUE (looksLike (image, juce::roundToInt (1072.0f / 2.0f - 160.0f), 60, juce::Colours::white, 30)) << "the press-play hint";
    EXPECT_TRUE (looksLike (image, 346, juce::roundToInt (ground - 130.0f), board, 2)) << "and the waiting sign";
}

TEST_F (GardenPicture, DyingGardenDropsLeavesAndWarns)
{
    setPlain (pid::water, (float) controls::water.high);
    grow (12.0, -8.0f);
    ASSERT_EQ (garden.state(), GardenModel::State::dying);
    const auto leaves = std::count_if (garden.particles.begin(), garden.particles.end(), [] (const auto& p)
                                       { return p.kind == GardenModel::Particle::Kind::leaf; });
    EXPECT_GT (leaves, 0);
    const auto image = picture ("dying-leaves");
    const auto border = image.getPixelAt (juce::roundToInt (1072.0f / 2.0f - 190.0f), 80); // antialiased 1.5 px
    EXPECT_GT (border.getRed() - border.getGreen(), 80) << "the warning's red border: " << border.toDisplayString (true);
}

TEST_F (GardenPicture, PaintChangesNothing)
{
    setPlain (pid::water, 120.0f);
    grow (10.0, -9.5f);
    const auto before = garden.particles.size();
    const auto seed = garden.rng.getSeed();
    const auto scroll = garden.scroll;
    const auto first = snapshot (view), second = snapshot (view);
    for (int y = 0; y < first.getHeight(); ++y)
        for (int x = 0; x < first.getWidth(); ++x)
            ASSERT_EQ (first.getPixelAt (x, y), second.getPixelAt (x, y)) << x << ", " << y;
    EXPECT_EQ (garden.particles.size(), before);
    EXPECT_EQ (garden.rng.getSeed(), seed);
    EXPECT_EQ (garden.scroll, scroll);
}

TEST_F (GardenPicture, ARipeGardenLooksTheSameWhenJucesRendererDrawsItsShapes)
{
    // the pixel painter's whole frame against the same frame with every thin shape handed to
    // JUCE's renderer: the few pixels that differ lie on the shapes' edges, by a few levels
    setPlain (pid::water, 100.0f);
    grow (20.0, -14.0f);
    const auto ours = picture ("ripe-pixel-painter");
    view.drawShapesWithJuce (true);
    const auto juces = picture ("ripe-shapes-by-juce");
    view.drawShapesWithJuce (false);

    int differ = 0, worst = 0;
    for (int y = 0; y < ours.getHeight(); ++y)
        for (int x = 0; x < ours.getWidth(); ++x)
        {
            const int d = colourDistance (ours.getPixelAt (x, y), juces.getPixelAt (x, y));
            differ += d > 8 ? 1 : 0;
            worst = std::max (worst, d);
        }
    const double share = (double) differ / (ours.getWidth() * ours.getHeight());
    std::cout << "[ COMPARED ] ripe garden: " << juce::String (100.0 * share, 2) << " % of pixels differ by more than 8 levels, at most " << worst << std::endl;
    EXPECT_LT (share, 0.02);
}

TEST_F (GardenPicture, AWaitingGardenAsksOnlyForItsSkyOnceSomethingInItMovedHalfAPixel)
{
    auto& repaints = GardenViewAccess::repaints (view);
    const auto framesAsking = [&] (int frames)
    {
        std::map<GardenRepaints::Asked, int> count;
        for (int f = 0; f < frames; ++f)
        {
            frame();
            ++count[repaints.pending()];
            repaints.drawn (1.0f); // as the screen paints what was asked
        }
        return count;
    };
    framesAsking (2); // the first frame is drawn whole

    // the rays' tips, the fastest of the sky's movers, move 14.5 pixels a second at Sun 0:
    // half a pixel in 34 ms, which the third frame at 60 Hz reaches
    auto resting = framesAsking (60);
    EXPECT_EQ (resting[GardenRepaints::Asked::whole], 0);
    EXPECT_EQ (resting[GardenRepaints::Asked::areas], 20) << "one frame in three over a second";
    EXPECT_GT (view.secondsUntilChange(), 0.0);
    EXPECT_LE (view.secondsUntilChange(), 0.5 / 14.5);

    // the music's first column and a parameter ask for the whole garden at the next frame,
    // the can in the hand for where it was and is, and each keeps the frames coming
    struct Wake
    {
        const char* name;
        std::function<void()> wake;
        GardenRepaints::Asked asks;
        juce::Point<int> drawnAgain;
    };
    const Wake wakes[] {
        { "a column", [&]
          { pushColumn (0.5f, 0.5f, -14.0f); },
          GardenRepaints::Asked::whole,
          {} },
        { "Sun", [&]
          { setPlain (pid::sun, 30.0f); },
          GardenRepaints::Asked::whole,
          {} },
        { "the can", [&]
          { holdCanAt ({ 500.0f, 150.0f }); },
          GardenRepaints::Asked::areas,
          { 500, 150 } },
    };
    for (const auto& [name, wake, asks, drawnAgain] : wakes)
    {
        framesAsking (3);
        wake();
        frame();
        EXPECT_EQ (repaints.pending(), asks) << name;
        if (asks == GardenRepaints::Asked::areas)
        {
            EXPECT_TRUE (repaints.onlyAreas()->containsPoint (drawnAgain)) << name;
        }
        EXPECT_EQ (view.secondsUntilChange(), 0.0) << name;
        repaints.drawn (1.0f);
    }
}

TEST_F (GardenPicture, AGardenUnderMusicLeavesWhatDidNotMoveAlone)
{
    setPlain (pid::water, 100.0f);
    grow (12.0, -14.0f);
    auto& repaints = GardenViewAccess::repaints (view);
    repaints.drawn (1.0f);
    grow (1.0 / 60.0, -14.0f);
    ASSERT_EQ (repaints.pending(), GardenRepaints::Asked::areas);
    const auto* asked = repaints.onlyAreas();
    const auto w = view.getWidth();
    EXPECT_TRUE (asked->containsPoint ({ w / 2, juce::roundToInt (ground) - 40 })) << "the plants";
    // under the deepest root, the gauge's tube below the bee, the soil at the left edge
    for (const juce::Point<int> still : { juce::Point<int> (w / 2, 460), { w - 40, 280 }, { 10, 440 } })
        EXPECT_FALSE (asked->containsPoint (still)) << still.toString();

    // A screen that has not drawn the last frames yet draws them with the next one, each
    // pixel once: the plants asked for in three frames are one area, not three passes.
    grow (2.0 / 60.0, -14.0f);
    ASSERT_EQ (repaints.pending(), GardenRepaints::Asked::areas);
    const auto& areas = *repaints.onlyAreas();
    for (int a = 0; a < areas.getNumRectangles(); ++a)
        for (int b = a + 1; b < areas.getNumRectangles(); ++b)
            EXPECT_FALSE (areas.getRectangle (a).intersects (areas.getRectangle (b)))
                << areas.getRectangle (a).toString() << " and " << areas.getRectangle (b).toString();
}

TEST_F (GardenPicture, AWindowDrawnByItsPartialRepaintsIsTheWholeFrame)
{
    // the screen as the garden's repaints leave it over a few seconds of each scene, against
    // the whole frame drawn at the moment of its last repaint
    struct Scene
    {
        const char* name;
        std::function<void()> start, step; // step: one frame
        double seconds;
    };
    const auto playing = [this] (float lufs)
    { return [this, lufs]
      { grow (1.0 / 60.0, lufs); }; };
    const Scene scenes[] {
        { "waiting", [] {}, [this]
          { frame(); },
          2.0 },
        { "pouring before the music", [this]
          { holdCanAt ({ 450.0f, 160.0f }); },
          [this]
          { frame(); },
          1.5 },
        { "the can going home before the music", [this]
          { view.mouseUp (mouseEventOn (view, garden.canPos)); },
          [this]
          { frame(); },
          1.5 },
        { "ripe", [this]
          {
              setPlain (pid::water, 100.0f);
              peakScale = 1.0f;
          },
          playing (-14.0f), 2.0 },
        { "pouring", [this]
          { holdCanAt ({ 450.0f, 160.0f }); },
          playing (-14.0f), 1.5 },
        { "the can going home", [this]
          { view.mouseUp (mouseEventOn (view, garden.canPos)); },
          playing (-14.0f), 2.0 },
        { "over-watered and too loud", [this]
          { setPlain (pid::water, (float) controls::water.high); },
          playing (-8.0f), 3.0 },
        // music of a small crest: plants lower than the sparkles, which rise over them
        { "ripe again, low plants under the sparkles", [this]
          {
              setPlain (pid::water, 100.0f);
              peakScale = 0.3f;
          },
          playing (-14.0f), 10.0 },
    };
    // each screen draws what was asked at every frame, or, lagging behind the garden's timer,
    // misses one frame in three
    for (const auto& [scale, missesEvery] : { std::pair (1.0f, 0), std::pair (1.25f, 0), std::pair (2.0f, 0), std::pair (1.0f, 3) })
    {
        const auto pixels = [scale] (int size)
        { return juce::roundToInt (std::ceil ((float) size * scale - 0.01f)); };
        juce::Image screen (juce::Image::RGB, pixels (view.getWidth()), pixels (view.getHeight()), true, juce::SoftwareImageType());
        auto& repaints = GardenViewAccess::repaints (view);
        const auto paint = [&] (juce::Image& into, const juce::RectangleList<int>* only)
        {
            juce::Graphics g (into);
            g.addTransform (juce::AffineTransform::scale (scale));
            if (only != nullptr)
                g.reduceClipRegion (*only);
            view.paint (g);
        };
        frame();
        paint (screen, nullptr);
        for (const auto& [name, start, step, seconds] : scenes)
        {
            start();
            // ends on a frame that drew the sky, whose movers the screen shows where they were
            // then
            auto asked = GardenRepaints::Asked::nothing;
            for (int f = 0; f < (int) (seconds * 60.0) || asked != GardenRepaints::Asked::areas || repaints.skyAskedAt() != garden.time; ++f)
            {
                step();
                asked = repaints.pending();
                if (asked != GardenRepaints::Asked::nothing && (missesEvery == 0 || f % missesEvery != 1))
                    paint (screen, repaints.onlyAreas());
            }
            if (repaints.pending() != GardenRepaints::Asked::nothing)
                paint (screen, repaints.onlyAreas());
            juce::Image whole (juce::Image::RGB, screen.getWidth(), screen.getHeight(), true, juce::SoftwareImageType());
            paint (whole, nullptr);
            EXPECT_TRUE (samePixels (screen, whole)) << name << " at " << scale << (missesEvery > 0 ? ", a frame in three missed" : "");
        }
    }
}

TEST_F (GardenPicture, AFrameDrawnInAreasIsTheFrameDrawnWhole)
{
    // The pixel painter's shapes land on the same pixels however the frame is cut: a ripe
    // garden drawn in three areas, cut across its plants, its grass and the sun's rays.
    setPlain (pid::water, 100.0f);
    grow (8.0, -14.0f);
    auto& scene = GardenViewAccess::scene (view);
    for (const float scale : { 1.0f, 1.25f, 2.0f })
    {
        const juce::Image whole = scene.draw (scale, nullptr).createCopy();
        for (const juce::Point<int> cut : { juce::Point<int> (500, 40), { 500, 100 }, { 500, 200 }, { 880, 320 } })
        {
            juce::RectangleList<int> areas;
            areas.addWithoutMerging ({ 0, 0, cut.x, view.getHeight() });
            areas.addWithoutMerging ({ cut.x, 0, view.getWidth() - cut.x, cut.y });
            areas.addWithoutMerging ({ cut.x, cut.y, view.getWidth() - cut.x, view.getHeight() - cut.y });
            EXPECT_TRUE (samePixels (scene.draw (scale, &areas), whole)) << "cut at " << cut.toString() << " at " << scale;
        }
    }
}
