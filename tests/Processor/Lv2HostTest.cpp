// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
//
// The built LV2 loaded through lilv, the library LV2 hosts are built on, the way a host loads
// it: with the features it asks for, audio and atom ports connected, Water set by a patch
// message on its control port.
#include "Engine/DelayLine.h"
#include "Engine/Params.h"
#include "support/Ebur128Reference.h"
#include "support/Signals.h"
#include "support/SyntheticSong.h"

#include <lilv/lilv.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/patch/patch.h>
#include <lv2/urid/urid.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace plenth;
using namespace plenth::test;

namespace
{
constexpr double rate = 48000.0;
// The longest run the host makes. The audio vectors are this long and maxBlock announces it to the
// plug-in, so all three change together.
constexpr int blockSize = 512;

/** The URID map a host provides: URIs numbered from 1 in order of first use. */
struct UridMap
{
    // The handle carries the UridMap, because the LV2 callback is a plain C function. An ID is the
    // index plus one: the first URI gets 1, the second 2, and a repeated URI gets its old number
    // back. That leaves 0 free, which LV2 reserves for "no URID".
    static LV2_URID map (LV2_URID_Map_Handle handle, const char* uri)
    {
        auto& uris = static_cast<UridMap*> (handle)->uris;
        for (size_t i = 0; i < uris.size(); ++i)
            if (uris[i] == uri)
                return (LV2_URID) (i + 1);
        uris.emplace_back (uri);
        return (LV2_URID) uris.size();
    }
    LV2_URID operator() (const char* uri) { return map (this, uri); }

    std::vector<std::string> uris;
    // Holds this object's own address, so a UridMap has to stay where it was built for as long as
    // a plug-in or forge uses the feature.
    LV2_URID_Map feature { this, map };
};

class Lv2Host
{
public:
    // Either failure, plug-in not found or not instantiated, returns early with instance still
    // null, which isLoaded() reports and the destructor allows for.
    Lv2Host()
    {
        world = lilv_world_new();
        // A bundle URI has to end in a slash for lilv, hence the one appended to the path.
        LilvNode* bundle = lilv_new_file_uri (world, nullptr, (std::string (PLENTH_LV2_BUNDLE) + "/").c_str());
        lilv_world_load_bundle (world, bundle);
        lilv_node_free (bundle);
        LilvNode* uri = lilv_new_uri (world, PLENTH_LV2_URI);
        plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
        lilv_node_free (uri);
        if (plugin == nullptr)
            return;

        // Each entry points at a member rather than a temporary, so the values live as long as the
        // instance. The zeroed last entry ends the array.
        options = { { LV2_OPTIONS_INSTANCE, 0, urids (LV2_BUF_SIZE__minBlockLength), sizeof (int32_t), urids (LV2_ATOM__Int), &minBlock },
                    { LV2_OPTIONS_INSTANCE, 0, urids (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), urids (LV2_ATOM__Int), &maxBlock },
                    { LV2_OPTIONS_INSTANCE, 0, urids (LV2_BUF_SIZE__nominalBlockLength), sizeof (int32_t), urids (LV2_ATOM__Int), &maxBlock },
                    { LV2_OPTIONS_INSTANCE, 0, urids (LV2_PARAMETERS__sampleRate), sizeof (float), urids (LV2_ATOM__Float), &sampleRate },
                    { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr } };
        features[0] = { LV2_URID__map, &urids.feature };
        features[1] = { LV2_OPTIONS__options, options.data() };
        // Carries no data: it only promises that every run stays within the minimum and maximum
        // lengths given in the options, here 1 to 512.
        features[2] = { LV2_BUF_SIZE__boundedBlockLength, nullptr };
        const LV2_Feature* list[] = { &features[0], &features[1], &features[2], nullptr };
        instance = lilv_plugin_instantiate (plugin, rate, list);
        if (instance == nullptr)
            return;
        connectPorts();
        lilv_instance_activate (instance);
    }

    ~Lv2Host()
    {
        // A non-null instance was also activated, so the two calls pair up. It goes before the
        // world, which owns the plug-in description it was made from.
        if (instance != nullptr)
        {
            lilv_instance_deactivate (instance);
            lilv_instance_free (instance);
        }
        lilv_world_free (world);
    }

    bool isLoaded() const { return instance != nullptr; }
    // Stays at -1 until the plug-in writes its latency port, so read it after play().
    float latency() const { return latencyOut; }

    /** A patch:Set of one of the plug-in's parameters, sent with the next block. */
    void set (const char* parameterId, float value)
    {
        LV2_Atom_Forge forge;
        lv2_atom_forge_init (&forge, &urids.feature);
        // The message is written over whatever atomIn held, so a second set() before play()
        // replaces the first. The room is 1024 * 8 = 8192 bytes.
        lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (atomIn.data()), atomIn.size() * sizeof (atomIn[0]));
        LV2_Atom_Forge_Frame sequence, object;
        lv2_atom_forge_sequence_head (&forge, &sequence, 0);
        // Frame 0 puts the change at the very start of the next block.
        lv2_atom_forge_frame_time (&forge, 0);
        lv2_atom_forge_object (&forge, &object, 0, urids (LV2_PATCH__Set));
        lv2_atom_forge_key (&forge, urids (LV2_PATCH__property));
        lv2_atom_forge_urid (&forge, urids ((std::string (PLENTH_LV2_URI) + ":" + parameterId).c_str()));
        lv2_atom_forge_key (&forge, urids (LV2_PATCH__value));
        lv2_atom_forge_float (&forge, value);
        // The forge keeps open frames on a stack, so the object closes before the sequence around
        // it.
        lv2_atom_forge_pop (&forge, &object);
        lv2_atom_forge_pop (&forge, &sequence);
    }

    /** Plays the buffer through, block by block, in place. */
    void play (juce::AudioBuffer<float>& audio)
    {
        for (int start = 0; start < audio.getNumSamples(); start += blockSize)
        {
            // The last block may be short: 48000 samples make 93 blocks of 512 and one of 384.
            const int n = std::min (blockSize, audio.getNumSamples() - start);
            for (int ch = 0; ch < 2; ++ch)
                std::copy (audio.getReadPointer (ch, start), audio.getReadPointer (ch, start) + n, in[(size_t) ch].begin());
            auto* output = reinterpret_cast<LV2_Atom*> (atomOut.data());
            // Tells the plug-in how much it may write, header excluded: 8192 - 8 = 8184 bytes. The
            // plug-in overwrites this header with its output, so it is set again before each run.
            output->size = (uint32_t) (atomOut.size() * sizeof (atomOut[0]) - sizeof (LV2_Atom));
            output->type = urids (LV2_ATOM__Chunk);
            lilv_instance_run (instance, (uint32_t) n);
            emptyInput(); // a message is sent once
            for (int ch = 0; ch < 2; ++ch)
                std::copy (out[(size_t) ch].begin(), out[(size_t) ch].begin() + n, audio.getWritePointer (ch, start));
        }
    }

private:
    void emptyInput()
    {
        auto* sequence = reinterpret_cast<LV2_Atom_Sequence*> (atomIn.data());
        // An atom's size leaves out its own header, so a sequence without events is just its body,
        // not zero.
        sequence->atom.size = sizeof (LV2_Atom_Sequence_Body);
        sequence->atom.type = urids (LV2_ATOM__Sequence);
        sequence->body.unit = 0;
        sequence->body.pad = 0;
    }

    void connectPorts()
    {
        LilvNode* audioPort = lilv_new_uri (world, LV2_CORE__AudioPort);
        LilvNode* atomPort = lilv_new_uri (world, LV2_ATOM__AtomPort);
        LilvNode* inputPort = lilv_new_uri (world, LV2_CORE__InputPort);
        LilvNode* latencyDesignation = lilv_new_uri (world, LV2_CORE__latency);
        LilvNode* enabledDesignation = lilv_new_uri (world, LV2_CORE_PREFIX "enabled");
        emptyInput();
        int audioIn = 0, audioOut = 0;
        for (uint32_t i = 0; i < lilv_plugin_get_num_ports (plugin); ++i)
        {
            const LilvPort* port = lilv_plugin_get_port_by_index (plugin, i);
            const bool isInput = lilv_port_is_a (plugin, port, inputPort);
            // Ports not recognised below all share this one float, so none is left unconnected.
            void* data = &unusedControl;
            // Channels follow port order. There are two buffers each way, so the plug-in may have
            // at most two audio inputs and two outputs.
            if (lilv_port_is_a (plugin, port, audioPort))
                data = isInput ? in[(size_t) audioIn++].data() : out[(size_t) audioOut++].data();
            else if (lilv_port_is_a (plugin, port, atomPort))
                data = isInput ? atomIn.data() : atomOut.data();
            else if (port == lilv_plugin_get_port_by_designation (plugin, nullptr, latencyDesignation))
                data = &latencyOut;
            else if (port == lilv_plugin_get_port_by_designation (plugin, inputPort, enabledDesignation))
                data = &enabled;
            lilv_instance_connect_port (instance, i, data);
        }
        for (auto* node : { audioPort, atomPort, inputPort, latencyDesignation, enabledDesignation })
            lilv_node_free (node);
    }

    LilvWorld* world = nullptr;
    const LilvPlugin* plugin = nullptr;
    LilvInstance* instance = nullptr;
    UridMap urids;
    int32_t minBlock = 1, maxBlock = blockSize;
    float sampleRate = (float) rate;
    std::vector<LV2_Options_Option> options;
    LV2_Feature features[3] {};
    // Never resized after construction: the ports keep the raw data pointers.
    std::vector<float> in[2] { std::vector<float> (blockSize), std::vector<float> (blockSize) };
    std::vector<float> out[2] { std::vector<float> (blockSize), std::vector<float> (blockSize) };
    // 64-bit elements give the atoms the 8-byte alignment they need.
    std::vector<uint64_t> atomIn = std::vector<uint64_t> (1024), atomOut = std::vector<uint64_t> (1024);
    float latencyOut = -1.0f, enabled = 1.0f, unusedControl = 0.0f;
};
} // namespace

TEST (Lv2Host, WithoutWaterTheOutputIsTheInputDelayedByTheReportedLatency)
{
    Lv2Host host;
    ASSERT_TRUE (host.isLoaded());
    const auto input = noise (2, 1.0, rate, 0.5, 31);
    auto output = input;
    host.play (output);
    EXPECT_EQ (host.latency(), (float) latencySamples (rate));

    const int latency = latencySamples (rate);
    // Starts at the latency, since earlier output has no input sample to match. The comparison is
    // exact, without tolerance.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = latency; i < input.getNumSamples(); ++i)
            ASSERT_EQ (output.getSample (ch, i), input.getSample (ch, i - latency)) << "channel " << ch << " sample " << i;
}

TEST (Lv2Host, MastersToTheSeedWhenWatered)
{
    Lv2Host host;
    ASSERT_TRUE (host.isLoaded());
    // Only Water is sent, so the seed stays at the plug-in's default, and the loudness below is
    // checked against seeds()[0].
    host.set ("pl_water", 100.0f);
    const auto song = syntheticSong (rate, 60.0);
    auto listening = song;
    host.play (listening); // the first pass learns
    // A fresh copy of the song through the same running instance, which keeps what it learned.
    auto mastered = song;
    host.play (mastered);
    EXPECT_NEAR (referenceIntegrated (mastered, rate), seeds()[0].lufs, 1.0) << "by libebur128";
    EXPECT_LE (truePeakDb (mastered, 0, -1), -1.0);
}
