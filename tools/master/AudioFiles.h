// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace plenth::master
{

/** A whole audio file in memory. */
struct Audio
{
    juce::AudioBuffer<float> samples;
    double sampleRate = 0.0;
};

enum class SampleFormat
{
    pcm24,
    float32
};

/** Reads any file libsndfile can (WAV, AIFF, FLAC, Ogg, MP3 ...). On failure returns nothing
    and sets error to the reason, in a few words. */
std::optional<Audio> readAudio (const std::string& path, std::string& error);

/** Writes path through a hidden temporary file beside it: write (temporary) fills it and
    says whether it succeeded (setting error if not); only then is it renamed to path, and
    otherwise removed, so that a failure never leaves a partial file behind. */
bool writeThroughTemporary (const std::string& path, const std::function<bool (const std::filesystem::path&)>& write, std::string& error);

/** Writes a WAV file through a temporary file beside it, renamed over path only when the
    whole file is written, so that a failure never leaves a partial file behind. */
bool writeWav (const std::string& path, const Audio& audio, SampleFormat format, std::string& error);

} // namespace plenth::master
