// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
//
// What plenth-master keeps of a user's files: their formats, tags and folders.
#include "master/AudioWriter.h"
#include "master/Tags.h"
#include "support/MasterRuns.h"
#include "support/Signals.h"
#include "support/SyntheticSong.h"

#include <sndfile.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace plenth;
using namespace plenth::test;
using Container = master::OutputFormat::Container;
using Samples = master::OutputFormat::Samples;

namespace
{
constexpr double rate = 48000.0;

/** libsndfile's view of a file: its format word, rate, channels and length. */
SF_INFO infoOf (const juce::File& file)
{
    SF_INFO info {};
    if (SNDFILE* f = sf_open (file.getFullPathName().toRawUTF8(), SFM_READ, &info))
        sf_close (f);
    return info;
}

void writeAs (const juce::File& file, const juce::AudioBuffer<float>& samples, const master::OutputFormat& format, double sampleRate = rate)
{
    std::string error;
    ASSERT_TRUE (master::writeAudio (file.getFullPathName().toStdString(), { samples, sampleRate }, format, error)) << error;
}

juce::String path (const juce::File& file) { return file.getFullPathName(); }

master::Tags someTags()
{
    master::Tags tags;
    tags.words = { { "TITLE", { "Ünder the Mäple" } }, { "ARTIST", { "Kovarin Trio" } }, { "ALBUM", { "Seeds" } }, { "ALBUMARTIST", { "Kovarin" } }, { "TRACKNUMBER", { "3/9" } }, { "DISCNUMBER", { "1/2" } }, { "DATE", { "2026" } }, { "GENRE", { "Jazz" } }, { "COMMENT", { "kept with care" } }, { "ISRC", { "QZES72600001" } }, { "COMPOSER", { "Ada Kovarin" } }, { "MUSICBRAINZ_TRACKID", { "0b4a7c5e-8f1d-4c2e-9a3b-1d2e3f4a5b6c" } } };
    master::Tags::Picture cover;
    cover.mimeType = "image/png";
    cover.description = "front";
    for (int i = 0; i < 3000; ++i)
        cover.data.push_back ((char) (i * 7 + 1));
    tags.pictures.push_back (cover);
    return tags;
}

/** A bext chunk as a broadcaster's recorder writes one. */
master::BroadcastChunk someBroadcastChunk()
{
    SF_BROADCAST_INFO info {};
    std::strcpy (info.description, "Take 4, hall microphones");
    std::strcpy (info.originator, "Kovarin Field Recorder");
    std::strcpy (info.origination_date, "2026-11-03");
    info.time_reference_low = 48000u * 3600u;
    master::BroadcastChunk chunk;
    chunk.bytes.assign (reinterpret_cast<const char*> (&info), reinterpret_cast<const char*> (&info) + sizeof info);
    return chunk;
}

/** The difference of two versions of a signal, each channel one after the other. */
std::vector<double> errorOf (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    std::vector<double> error;
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            error.push_back ((double) a.getSample (ch, i) - (double) b.getSample (ch, i));
    return error;
}

double rms (const std::vector<double>& x)
{
    double sum = 0.0;
    for (double v : x)
        sum += v * v;
    return std::sqrt (sum / (double) x.size());
}

/** The power of x at frequency hz (Goertzel), relative to x's whole power. */
double shareAt (const std::vector<double>& x, double hz)
{
    const double w = 2.0 * juce::MathConstants<double>::pi * hz / rate;
    double s1 = 0.0, s2 = 0.0;
    for (double v : x)
    {
        const double s = v + 2.0 * std::cos (w) * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    const double power = s1 * s1 + s2 * s2 - 2.0 * std::cos (w) * s1 * s2;
    return power / (rms (x) * rms (x) * (double) x.size() * (double) x.size() / 2.0);
}
} // namespace

TEST (PlenthMaster, WritesEachFormatThatIsAskedFor)
{
    Folder folder;
    const auto song = syntheticSong (rate, 6.0, -20.0);
    writeFloatWav (folder / "song.wav", song);
    writeAs (folder / "cd.flac", song, { Container::flac, Samples::pcm16 });
    writeAs (folder / "studio.aiff", song, { Container::aiff, Samples::pcm24 });
    writeAs (folder / "shop.mp3", song, { Container::mp3, Samples::lossy });
    const int frames = song.getNumSamples();

    const struct
    {
        const char* format;
        const char* input;
        const char* output;
        int sndfileFormat;
        int lengthSlack; // an MP3 frame's padding at the end
    } cases[] = {
        { "float", "song.wav", "song.plenth-streaming.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 0 },
        { "24", "song.wav", "song.plenth-streaming.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 0 },
        { "16", "song.wav", "song.plenth-streaming.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 0 },
        { "flac", "song.wav", "song.plenth-streaming.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 0 },
        { "flac", "cd.flac", "cd.plenth-streaming.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 0 },
        { "mp3", "song.wav", "song.plenth-streaming.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 1152 },
        { "ogg", "song.wav", "song.plenth-streaming.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 0 },
        { "same", "cd.flac", "cd.plenth-streaming.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 0 },
        { "same", "studio.aiff", "studio.plenth-streaming.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 0 },
        { "same", "shop.mp3", "shop.plenth-streaming.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 2 * 1152 },
    };
    for (const auto& c : cases)
    {
        const auto out = folder / "out";
        out.deleteRecursively();
        const auto run = runMaster ({ "--format", c.format, "-o", path (out), path (folder / c.input) });
        ASSERT_EQ (run.exitCode, 0) << c.format << " " << c.input << "\n"
                                    << run.output;
        const auto info = infoOf (out.getChildFile (c.output));
        EXPECT_EQ (info.format, c.sndfileFormat) << c.format << " " << c.input << ": 0x" << std::hex << info.format;
        EXPECT_EQ (info.samplerate, (int) rate) << c.output;
        EXPECT_EQ (info.channels, 2) << c.output;
        // a lossy input decodes longer than it was written; its master as long as it decodes
        const auto inputFrames = infoOf (folder / c.input).frames;
        EXPECT_NEAR ((double) info.frames, (double) inputFrames, c.lengthSlack) << c.output;
        EXPECT_NEAR ((double) inputFrames, (double) frames, c.lengthSlack) << c.input;
    }
    // MP3 at a constant 320 kbit/s: the file's size says so
    const auto mp3 = folder / "out/shop.plenth-streaming.mp3";
    EXPECT_NEAR ((double) mp3.getSize() * 8.0 / ((double) infoOf (mp3).frames / rate), 320000.0, 8000.0);
}

TEST (Dither, SixteenBitsDifferFromTheFloatMasterByNoiseNotByTruncation)
{
    // A quiet 1 kHz tone of three steps: rounded plainly, its error repeats with it and lands
    // on its harmonics; with TPDF dither it is white noise of half a step, apart from it.
    Folder folder;
    const double step = 1.0 / 32768.0;
    const auto tone = sine (2, 2.0, rate, 1000.0, 3.0 * step);
    juce::AudioBuffer<float> withSilence (2, tone.getNumSamples() + 4800);
    withSilence.clear();
    for (int ch = 0; ch < 2; ++ch)
        withSilence.copyFrom (ch, 0, tone, ch, 0, tone.getNumSamples());

    const struct
    {
        bool dither;
        bool harmonicsStandOut;
    } cases[] = { { true, false }, { false, true } };
    for (const auto& c : cases)
    {
        const auto file = folder / (c.dither ? "dithered.wav" : "rounded.wav");
        writeAs (file, withSilence, { Container::wav, Samples::pcm16, c.dither });
        const auto written = readWav (file);
        juce::AudioBuffer<float> toneWritten (2, tone.getNumSamples());
        for (int ch = 0; ch < 2; ++ch)
            toneWritten.copyFrom (ch, 0, written, ch, 0, tone.getNumSamples());
        const auto error = errorOf (toneWritten, tone);
        // TPDF dither of one step's width and the rounding after it: half a step
        if (c.dither)
        {
            EXPECT_NEAR (rms (error) / step, 0.5, 0.03);
        }
        // white noise has about 1 / (samples / 2) of its power in each bin
        const double fairShare = 2.0 / (double) error.size();
        for (double harmonic : { 3000.0, 5000.0 })
            EXPECT_EQ (shareAt (error, harmonic) > 50.0 * fairShare, c.harmonicsStandOut) << harmonic << " Hz, dither " << c.dither;
        // digital silence stays silent
        EXPECT_EQ (written.getMagnitude (tone.getNumSamples(), 4800), 0.0f) << c.dither;
    }

    // plenth-master's 16 bits against its own float master: the same half step of noise
    writeFloatWav (folder / "song.wav", syntheticSong (rate, 6.0));
    for (const char* format : { "float", "16" })
        ASSERT_EQ (runMaster ({ "--format", format, "-o", path (folder / format), path (folder / "song.wav") }).exitCode, 0);
    const auto error = errorOf (readWav (folder / "16/song.plenth-streaming.wav"), readWav (folder / "float/song.plenth-streaming.wav"));
    EXPECT_NEAR (rms (error) / step, 0.5, 0.05);
}

TEST (PlenthMaster, CarriesTagsCoverArtAndTheBextChunkAcrossFormats)
{
    Folder folder;
    const auto song = syntheticSong (rate, 3.0);
    const auto tags = someTags();
    const auto bext = someBroadcastChunk();
    std::string error;
    // the input also says how loud it is, which a master must not repeat
    auto withLoudness = tags;
    withLoudness.words["REPLAYGAIN_TRACK_GAIN"] = { "-6.20 dB" };
    withLoudness.words["R128_TRACK_GAIN"] = { "-1587" };
    for (const char* name : { "tagged.flac", "tagged.mp3" })
        writeAs (folder / name, song, juce::String (name).endsWith ("flac") ? master::OutputFormat { Container::flac, Samples::pcm24 } : master::OutputFormat { Container::mp3, Samples::lossy });
    // libsndfile writes no Opus here; ffmpeg does
    writeAs (folder / "song.wav", song, master::floatWav);
    juce::ChildProcess encoder;
    ASSERT_TRUE (encoder.start (juce::StringArray { "ffmpeg", "-v", "error", "-y", "-i", path (folder / "song.wav"), "-c:a", "libopus", path (folder / "tagged.opus") }));
    encoder.readAllProcessOutput();
    ASSERT_TRUE ((folder / "tagged.opus").existsAsFile());
    for (const char* name : { "tagged.flac", "tagged.mp3", "tagged.opus" })
        ASSERT_EQ (master::writeTags (path (folder / name).toStdString(), withLoudness), std::vector<std::string>()) << name;
    EXPECT_EQ (master::readTags (path (folder / "tagged.flac").toStdString()).words, tags.words) << "loudness tags are not read";
    ASSERT_TRUE (writeWith (
        folder / "broadcast.wav", [&] (master::NewFile& file)
        {
                                auto writer = master::AudioWriter::create (file, "broadcast.wav", rate, 2, song.getNumSamples(), master::floatWav, &bext, error);
                                return writer != nullptr && writer->write (song, 0, song.getNumSamples(), error) && writer->close (error); },
        error))
        << error;

    const struct
    {
        const char* input;
        const char* format;
        const char* output;
        bool hasTags;
    } cases[] = {
        { "tagged.flac", "flac", "tagged.plenth-streaming.flac", true },
        { "tagged.flac", "mp3", "tagged.plenth-streaming.mp3", true },
        { "tagged.mp3", "float", "tagged.plenth-streaming.wav", true },
        { "tagged.opus", "flac", "tagged.plenth-streaming.flac", true },
        { "broadcast.wav", "24", "broadcast.plenth-streaming.wav", false },
    };
    for (const auto& c : cases)
        for (const bool keep : { true, false })
        {
            const auto out = folder / "out";
            out.deleteRecursively();
            juce::StringArray arguments { "--format", c.format, "-o", path (out), path (folder / c.input) };
            if (! keep)
                arguments.add ("--no-tags");
            const auto run = runMaster (arguments);
            ASSERT_EQ (run.exitCode, 0) << run.output;
            const auto output = path (out.getChildFile (c.output)).toStdString();
            const auto kept = master::readTags (output);
            const std::string what = std::string (c.input) + " -> " + c.output + (keep ? "" : " --no-tags");
            if (c.hasTags && keep)
            {
                EXPECT_EQ (kept.words, tags.words) << what;
                ASSERT_EQ (kept.pictures.size(), 1u) << what;
                EXPECT_EQ (kept.pictures[0].data, tags.pictures[0].data) << what;
                EXPECT_EQ (kept.pictures[0].mimeType, "image/png") << what;
                EXPECT_EQ (kept.pictures[0].type, 3) << what;
            }
            else
            {
                EXPECT_TRUE (kept.empty()) << what;
            }
            const auto bextKept = master::readBroadcastChunk (output);
            EXPECT_EQ (bextKept.has_value(), ! c.hasTags && keep) << what;
            if (bextKept && ! c.hasTags)
            {
                const auto* info = reinterpret_cast<const SF_BROADCAST_INFO*> (bextKept->bytes.data());
                EXPECT_STREQ (info->description, "Take 4, hall microphones");
                EXPECT_STREQ (info->originator, "Kovarin Field Recorder");
                EXPECT_EQ (info->time_reference_low, 48000u * 3600u);
            }
        }

    // an independent reader sees the words and the picture too
    juce::ChildProcess probe;
    const auto out = folder / "out";
    out.deleteRecursively();
    ASSERT_EQ (runMaster ({ "--format", "mp3", "-o", path (out), path (folder / "tagged.flac") }).exitCode, 0);
    ASSERT_TRUE (probe.start (juce::StringArray { "ffprobe", "-hide_banner", path (out.getChildFile ("tagged.plenth-streaming.mp3")) },
                              juce::ChildProcess::wantStdErr | juce::ChildProcess::wantStdOut));
    const auto probed = probe.readAllProcessOutput();
    EXPECT_TRUE (probed.contains (juce::String::fromUTF8 ("Ünder the Mäple")) && probed.contains ("Kovarin Trio") && probed.contains ("Video: png"))
        << probed;
}

TEST (PlenthMaster, MirrorsAFolderTreeAndCountsWhatIsNotAudio)
{
    Folder folder;
    const auto library = folder / "library";
    const auto song = syntheticSong (rate, 2.0);
    library.getChildFile ("2019/live").createDirectory();
    writeFloatWav (library.getChildFile ("intro.wav"), song);
    writeAs (library.getChildFile ("2019/one.flac"), song, { Container::flac, Samples::pcm16 });
    writeFloatWav (library.getChildFile ("2019/live/two.wav"), song);
    library.getChildFile ("2019/cover.jpg").replaceWithText ("not a picture either");
    library.getChildFile ("notes.txt").replaceWithText ("liner notes");
    library.getChildFile (".hidden.wav").replaceWithText ("passed over, not counted");

    const auto run = runMaster ({ "--format", "same", "-o", path (folder / "out"), path (library) });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_TRUE (run.output.contains ("passed over 2 files that are not audio")) << run.output;
    juce::StringArray written;
    for (const auto& f : (folder / "out").findChildFiles (juce::File::findFiles, true))
        written.add (f.getRelativePathFrom (folder / "out"));
    written.sort (false);
    EXPECT_EQ (written.joinIntoString (" "), "2019/live/two.plenth-streaming.wav 2019/one.plenth-streaming.flac intro.plenth-streaming.wav");

    // beside the inputs, a second run does not take the first run's masters for inputs
    ASSERT_EQ (runMaster ({ path (library) }).exitCode, 0);
    const auto again = runMaster ({ "--skip-existing", path (library) });
    EXPECT_EQ (again.exitCode, 0) << again.output;
    int skipped = 0;
    for (const auto& line : juce::StringArray::fromLines (again.output))
        skipped += line.contains (": skipped, ") ? 1 : 0;
    EXPECT_EQ (skipped, 3) << again.output;
}

TEST (PlenthMaster, GoesOnAfterARunKilledHalfWayWithSkipExisting)
{
    Folder folder;
    const auto song = syntheticSong (rate, 90.0);
    juce::StringArray inputs;
    for (int i = 0; i < 4; ++i)
    {
        const auto file = folder / ("track" + std::to_string (i) + ".wav").c_str();
        if (i == 0)
            writeFloatWav (file, song);
        else
            (folder / "track0.wav").copyFileTo (file);
        inputs.add (path (file));
    }
    const auto out = folder / "out";
    const auto outputOf = [&] (int i)
    { return out.getChildFile ("track" + juce::String (i) + ".plenth-streaming.wav"); };

    juce::StringArray command { PLENTH_MASTER, "-j", "1", "-o", path (out) };
    command.addArray (inputs);
    juce::ChildProcess first;
    ASSERT_TRUE (first.start (command));
    while (! outputOf (0).existsAsFile() && first.isRunning())
        juce::Thread::sleep (5);
    ASSERT_TRUE (first.kill());
    first.waitForProcessToFinish (10000);

    // what is there under its own name is whole; at least one was not written
    int done = 0;
    for (int i = 0; i < 4; ++i)
        if (outputOf (i).existsAsFile())
        {
            EXPECT_EQ (infoOf (outputOf (i)).frames, song.getNumSamples()) << i;
            ++done;
        }
    ASSERT_GE (done, 1);
    ASSERT_LT (done, 4) << "the run ended before it could be stopped";
    const auto firstWritten = outputOf (0).getLastModificationTime();

    juce::StringArray again { "--skip-existing", "-o", path (out) };
    again.addArray (inputs);
    const auto run = runMaster (again);
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_TRUE (run.output.contains ("track0.wav: skipped, ")) << run.output;
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (infoOf (outputOf (i)).frames, song.getNumSamples()) << i;
    EXPECT_EQ (outputOf (0).getLastModificationTime(), firstWritten);
    // the stopped run's unfinished file is gone, replaced by the whole one
    for (const auto& f : out.findChildFiles (juce::File::findFiles, false))
        EXPECT_FALSE (f.getFileName().startsWith (".")) << f.getFileName();
}

TEST (Tags, AnRf64MasterKeepsWhatItsInfoChunkHoldsAndNamesTheRest)
{
    // TagLib cannot open RF64; a master past 4 GB keeps its words in the INFO chunk that
    // libsndfile writes with the samples. Told of two hours at 96 kHz, the writer makes RF64.
    Folder folder;
    const auto file = folder / "long.wav";
    const auto samples = noise (2, 0.5, rate, 0.5f, 5);
    const auto tags = someTags();
    std::string error;
    bool rf64 = false;
    ASSERT_TRUE (writeWith (
        file, [&] (master::NewFile& into)
        {
                                auto writer = master::AudioWriter::create (into, "long.wav", rate, 2, (std::int64_t) (2 * 3600 * 96000.0), master::floatWav, nullptr, error);
                                if (writer == nullptr)
                                    return false;
                                rf64 = writer->isRf64();
                                writer->addInfoWords (master::infoChunkWords (tags));
                                return writer->write (samples, 0, samples.getNumSamples(), error) && writer->close (error); },
        error))
        << error;
    ASSERT_TRUE (rf64);

    SF_INFO info {};
    SNDFILE* f = sf_open (path (file).toRawUTF8(), SFM_READ, &info);
    ASSERT_NE (f, nullptr);
    EXPECT_EQ (info.format & SF_FORMAT_TYPEMASK, SF_FORMAT_RF64);
    for (const auto& [id, text] : { std::pair { SF_STR_TITLE, "Ünder the Mäple" }, std::pair { SF_STR_ARTIST, "Kovarin Trio" }, std::pair { SF_STR_TRACKNUMBER, "3/9" } })
    {
        const char* kept = sf_get_string (f, id);
        EXPECT_STREQ (kept, text);
    }
    sf_close (f);
    EXPECT_EQ (master::lostInInfoChunk (tags), (std::vector<std::string> { "ALBUMARTIST", "COMPOSER", "DISCNUMBER", "ISRC", "MUSICBRAINZ_TRACKID", "1 picture" }));
}
