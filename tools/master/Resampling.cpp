// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#include "Resampling.h"

#include <soxr.h>

#include <cmath>

namespace plenth::master
{
namespace
{
    struct DeleteConverter
    {
        void operator() (soxr_t converter) const noexcept { soxr_delete (converter); }
    };
    using Converter = std::unique_ptr<std::remove_pointer_t<soxr_t>, DeleteConverter>;

    class ResampledSource final : public SampleSource
    {
    public:
        ResampledSource (std::unique_ptr<SampleSource> sourceToConvert, double newRate, Converter converterToUse)
            : source (std::move (sourceToConvert))
            , rate (newRate)
            , converter (std::move (converterToUse))
            , input (source->numChannels(), inputFrames)
        {
        }

        int numChannels() const override { return source->numChannels(); }
        double sampleRate() const override { return rate; }
        std::int64_t expectedFrames() const override { return std::llround ((double) source->expectedFrames() * rate / source->sampleRate()); }
        int fileFormat() const override { return source->fileFormat(); }
        std::optional<FileId> fileId() const override { return source->fileId(); }
        StatedLength statedLength() const override
        {
            auto stated = source->statedLength();
            if (stated.frames)
            {
                // at this rate, as far as the converter's rounding lets it be told
                stated.frames = (std::int64_t) std::floor ((double) *stated.frames * rate / source->sampleRate());
                stated.uncertainFrames = 2 + (std::int64_t) std::ceil (rate / source->sampleRate());
            }
            return stated;
        }

        int read (juce::AudioBuffer<float>& block, int frames, std::string& error) override
        {
            frames = std::min (frames, block.getNumSamples());
            int got = 0;
            while (got < frames && ! flushed)
            {
                if (available == 0 && ! ended)
                {
                    available = source->read (input, inputFrames, error);
                    if (available < 0)
                        return -1;
                    consumed = 0;
                    ended = available < inputFrames;
                }
                const float* in[2] = { input.getReadPointer (0, consumed), input.getReadPointer (input.getNumChannels() - 1, consumed) };
                float* out[2] = { block.getWritePointer (0, got), block.getWritePointer (block.getNumChannels() - 1, got) };
                size_t taken = 0, made = 0;
                // with the input ended and taken, a null input drains what the filter holds
                const bool draining = ended && available == 0;
                if (const auto failure = soxr_process (converter.get(), draining ? nullptr : in, (size_t) available, &taken, out,
                                                       (size_t) (frames - got), &made))
                {
                    error = std::string ("cannot convert the sample rate: ") + failure;
                    return -1;
                }
                consumed += (int) taken;
                available -= (int) taken;
                got += (int) made;
                flushed = draining && made == 0;
            }
            return got;
        }

        bool rewind (std::string& error) override
        {
            if (! source->rewind (error))
                return false;
            soxr_clear (converter.get());
            available = consumed = 0;
            ended = flushed = false;
            return true;
        }

    private:
        static constexpr int inputFrames = 8192;
        std::unique_ptr<SampleSource> source;
        double rate;
        Converter converter;
        juce::AudioBuffer<float> input;
        int available = 0, consumed = 0;
        bool ended = false, flushed = false;
    };
} // namespace

std::unique_ptr<SampleSource> resampled (std::unique_ptr<SampleSource> source, double sampleRate, std::string& error)
{
    if (source == nullptr || source->sampleRate() == sampleRate)
        return source;
    const auto io = soxr_io_spec (SOXR_FLOAT32_S, SOXR_FLOAT32_S);
    const auto quality = soxr_quality_spec (SOXR_HQ, 0);
    soxr_error_t failure = nullptr;
    Converter converter (soxr_create (source->sampleRate(), sampleRate, (unsigned) source->numChannels(), &failure, &io, &quality, nullptr));
    if (failure != nullptr)
    {
        error = std::string ("cannot convert the sample rate: ") + failure;
        return nullptr;
    }
    return std::make_unique<ResampledSource> (std::move (source), sampleRate, std::move (converter));
}

} // namespace plenth::master
