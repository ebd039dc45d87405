// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#include "Theme/ScreenContext.h"

#include <cstring>
#include <optional>

#if defined(__x86_64__) || defined(__i386__)
    #include <immintrin.h>
#endif

namespace plenth::theme
{

namespace
{

    using State = juce::RenderingHelpers::SoftwareRendererSavedState;
    using RectangleClip = juce::RenderingHelpers::ClipRegions<State>::RectangleListRegion;

    /** Where JUCE's renderer would lay a picture drawn with transform (the device's whole
        transform): at whole pixels, or nowhere if it would resample it. */
    std::optional<juce::Point<int>> wholePixelOrigin (const State& state, const juce::AffineTransform& transform)
    {
        // the renderer's own test and rounding, in 1/256 of a pixel
        if (! State::isOnlyTranslationAllowingError (transform, 0.002f))
            return std::nullopt;
        const auto tx = (int) (transform.getTranslationX() * 256.0f), ty = (int) (transform.getTranslationY() * 256.0f);
        if (state.interpolationQuality != juce::Graphics::lowResamplingQuality && ((tx | ty) & 224) != 0)
            return std::nullopt;
        return juce::Point<int> ((tx + 128) >> 8, (ty + 128) >> 8);
    }

    /** One row of RGB pixels onto ARGB ones, opaque: what blending an opaque pixel leaves. */
    void copyOpaqueRow (const juce::uint8* from, juce::uint8* to, int width) noexcept
    {
        for (int x = 0; x < width; ++x, from += 3, to += 4)
        {
            const auto pixel = (juce::uint32) from[0] | (juce::uint32) from[1] << 8 | (juce::uint32) from[2] << 16 | 0xff000000u;
            std::memcpy (to, &pixel, sizeof (pixel));
        }
    }

#if defined(__x86_64__) || defined(__i386__)
    /** The same, four pixels a step: a byte shuffle puts each pixel's three bytes in a word of its own. */
    [[gnu::target ("ssse3")]] void copyOpaqueRowSsse3 (const juce::uint8* from, juce::uint8* to, int width) noexcept
    {
        const auto spread = _mm_setr_epi8 (0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
        const auto opaque = _mm_set1_epi32 ((int) 0xff000000u);
        int x = 0;
        for (; x + 6 <= width; x += 4) // each load reads 16 bytes for 12, so two more pixels must follow
        {
            const auto pixels = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (from + 3 * x));
            _mm_storeu_si128 (reinterpret_cast<__m128i*> (to + 4 * x), _mm_or_si128 (_mm_shuffle_epi8 (pixels, spread), opaque));
        }
        copyOpaqueRow (from + 3 * x, to + 4 * x, width - x);
    }
#endif

    using RowCopy = void (*) (const juce::uint8*, juce::uint8*, int) noexcept;

    RowCopy fastestRowCopy() noexcept
    {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_cpu_init();
        if (__builtin_cpu_supports ("ssse3"))
            return copyOpaqueRowSsse3;
#endif
        return copyOpaqueRow;
    }

    void copyOpaqueRows (const juce::Image::BitmapData& from, juce::Point<int> fromOrigin, juce::Image::BitmapData& to, juce::Rectangle<int> area)
    {
        static const auto copyRow = fastestRowCopy();
        for (int y = area.getY(); y < area.getBottom(); ++y)
            copyRow (from.getPixelPointer (area.getX() - fromOrigin.x, y - fromOrigin.y), to.getPixelPointer (area.getX(), y), area.getWidth());
    }

} // namespace

void ScreenContext::drawImage (const juce::Image& picture, const juce::AffineTransform& transform)
{
    if (! copiedOpaque (picture, transform))
        LowLevelGraphicsSoftwareRenderer::drawImage (picture, transform);
}

bool ScreenContext::copiedOpaque (const juce::Image& picture, const juce::AffineTransform& transform)
{
    auto& state = *stack;
    if (picture.getFormat() != juce::Image::RGB || state.image.getFormat() != juce::Image::ARGB || state.fillType.colour.getAlpha() != 0xff)
        return false;
    if (state.clip == nullptr)
        return true; // nothing shows
    const auto* clip = dynamic_cast<const RectangleClip*> (state.clip.get());
    const auto origin = wholePixelOrigin (state, state.transform.getTransformWith (transform));
    if (clip == nullptr || ! origin)
        return false;

    const auto area = juce::Rectangle<int> (origin->x, origin->y, picture.getWidth(), picture.getHeight()).getIntersection (state.getMaximumBounds());
    if (area.isEmpty())
        return true;
    const juce::Image::BitmapData from (picture, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData to (state.image, juce::Image::BitmapData::readWrite);
    if (from.pixelStride != 3 || to.pixelStride != 4)
        return false;
    for (const auto& r : clip->clip)
        copyOpaqueRows (from, *origin, to, r.getIntersection (area));
    return true;
}

std::unique_ptr<juce::LowLevelGraphicsContext> screenContext (const juce::Image& image, juce::Point<int> origin, const juce::RectangleList<int>& clip)
{
    return std::make_unique<ScreenContext> (image, origin, clip);
}

ScreenLookAndFeel::ScreenLookAndFeel()
{
    setDefaultLookAndFeel (this);
}

ScreenLookAndFeel::~ScreenLookAndFeel()
{
    if (&getDefaultLookAndFeel() == this)
        setDefaultLookAndFeel (nullptr);
}

std::unique_ptr<juce::LowLevelGraphicsContext> ScreenLookAndFeel::createGraphicsContext (const juce::Image& image, juce::Point<int> origin,
                                                                                         const juce::RectangleList<int>& clip)
{
    return screenContext (image, origin, clip);
}

} // namespace plenth::theme
