// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
//
// The CLAP's window embedded in a window of the host's (an X11 window on Linux, read back from
// the X server; an HWND under Wine), resized by the host, closed and opened again, while an
// audio thread of the host's plays the song through the plug-in.
#include "ClapTesting.h"
#include "support/SyntheticSong.h"

#ifdef _WIN32
    #include <windows.h>
#else
    #include "support/Pictures.h"
    #include "support/XServer.h"
#endif

#include <atomic>
#include <thread>

using namespace plenth;
using namespace plenth::test;
using namespace plenth::test::clap;

namespace
{
constexpr uint32_t width = 1100, height = 720;

/** The host's window the plug-in's goes into, at the top left of the screen. */
struct HostWindow
{
#ifdef _WIN32
    HostWindow()
    {
        WNDCLASSW windowClass {};
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = GetModuleHandleW (nullptr);
        windowClass.lpszClassName = L"PlenthClapTestHost";
        RegisterClassW (&windowClass);
        handle = CreateWindowExW (0, windowClass.lpszClassName, L"CLAP host", WS_POPUP | WS_VISIBLE, 0, 0, (int) width, (int) height, nullptr,
                                  nullptr, windowClass.hInstance, nullptr);
    }
    ~HostWindow() { DestroyWindow (handle); }
    void resize (uint32_t w, uint32_t h) { SetWindowPos (handle, nullptr, 0, 0, (int) w, (int) h, SWP_NOZORDER | SWP_NOMOVE); }
    clap_window_t clapWindow() const
    {
        clap_window_t w { CLAP_WINDOW_API_WIN32, {} };
        w.win32 = handle;
        return w;
    }
    HWND handle;
    static constexpr const char* api = CLAP_WINDOW_API_WIN32;
#else
    HostWindow()
        : display (XOpenDisplay (nullptr))
    {
        ignoreXErrors();
        if (display == nullptr)
            return;
        handle = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, width, height, 0, 0, 0);
        XMapWindow (display, handle);
        XSync (display, False);
    }
    ~HostWindow()
    {
        if (display == nullptr)
            return;
        XDestroyWindow (display, handle);
        XCloseDisplay (display);
    }
    void resize (uint32_t w, uint32_t h)
    {
        XResizeWindow (display, handle, w, h);
        XSync (display, False);
    }
    clap_window_t clapWindow() const
    {
        clap_window_t w { CLAP_WINDOW_API_X11, {} };
        w.x11 = handle;
        return w;
    }
    Display* display;
    ::Window handle = 0;
    static constexpr const char* api = CLAP_WINDOW_API_X11;
#endif
};

/** The host's audio thread, playing the song round through the plug-in in blocks of 512 with
    the transport running, from when it starts until it goes. */
class AudioThread
{
public:
    explicit AudioThread (ClapHost& h)
        : host (h)
        , song (channelsOf (syntheticSong (48000.0, 8.0)))
    {
        thread = std::thread ([this]
                              { play(); });
    }
    ~AudioThread()
    {
        playing = false;
        thread.join();
    }
    int blocksPlayed() const { return blocks.load(); }

private:
    void play()
    {
        const EventList none;
        auto* plugin = host.plugin();
        plugin->start_processing (plugin);
        std::vector<float> left (512), right (512);
        float* channels[] = { left.data(), right.data() };
        for (size_t at = 0; playing; at = (at + 512) % (song[0].size() - 512))
        {
            std::copy_n (song[0].begin() + (long) at, 512, left.begin());
            std::copy_n (song[1].begin() + (long) at, 512, right.begin());
            host.process (channels, 2, 512, none, (double) at / 48000.0);
            ++blocks;
            std::this_thread::sleep_for (std::chrono::milliseconds (3));
        }
        plugin->stop_processing (plugin);
    }

    ClapHost& host;
    std::vector<std::vector<float>> song;
    std::atomic<bool> playing { true };
    std::atomic<int> blocks { 0 };
    std::thread thread;
};
} // namespace

TEST (ClapWindow, EmbeddedResizedClosedAndOpenedAgainWhileAudioPlays)
{
    ClapHost host (theClapFile(), pluginId);
    ASSERT_NE (host.plugin(), nullptr);
    const auto* gui = host.extension<clap_plugin_gui_t> (CLAP_EXT_GUI);
    ASSERT_NE (gui, nullptr);
    EXPECT_TRUE (gui->is_api_supported (host.plugin(), HostWindow::api, false));
    EXPECT_FALSE (gui->is_api_supported (host.plugin(), HostWindow::api, true)) << "embedded only";
    EXPECT_FALSE (gui->is_api_supported (host.plugin(), CLAP_WINDOW_API_COCOA, false));

    setValues (host, { { "Water", 100.0 } });
    ASSERT_TRUE (host.activate (48000.0, 512));
    HostWindow window;
    const auto parent = window.clapWindow();
    const AudioThread audio (host);

    for (int opening = 0; opening < 2; ++opening)
    {
        SCOPED_TRACE (opening);
        ASSERT_TRUE (gui->create (host.plugin(), HostWindow::api, false));
        EXPECT_FALSE (gui->set_scale (host.plugin(), 2.0)) << "the window has sizes of its own";
        EXPECT_TRUE (gui->can_resize (host.plugin()));
        clap_gui_resize_hints_t hints {};
        ASSERT_TRUE (gui->get_resize_hints (host.plugin(), &hints));
        EXPECT_TRUE (hints.preserve_aspect_ratio);
        EXPECT_EQ (hints.aspect_ratio_width * height, hints.aspect_ratio_height * width);
        uint32_t w = 0, h = 0;
        ASSERT_TRUE (gui->get_size (host.plugin(), &w, &h));
        EXPECT_EQ (w, width);
        EXPECT_EQ (h, height);
        window.resize (w, h);
        ASSERT_TRUE (gui->set_parent (host.plugin(), &parent));
        ASSERT_TRUE (gui->show (host.plugin()));
        host.runMainLoop (1500);

        // the host offers a size of its own: the nearest the size button offers is taken
        uint32_t offeredWidth = 1600, offeredHeight = 1000;
        ASSERT_TRUE (gui->adjust_size (host.plugin(), &offeredWidth, &offeredHeight));
        EXPECT_EQ (offeredWidth, width * 3 / 2);
        EXPECT_EQ (offeredHeight, height * 3 / 2);
        window.resize (offeredWidth, offeredHeight);
        ASSERT_TRUE (gui->set_size (host.plugin(), offeredWidth, offeredHeight));
        host.runMainLoop (1000);
        ASSERT_TRUE (gui->get_size (host.plugin(), &w, &h));
        EXPECT_EQ (w, width * 3 / 2);
        EXPECT_EQ (h, height * 3 / 2);
#ifndef _WIN32
        if (opening == 0)
        {
            // at 150 % the window is larger than the test's screen: its top left is what is seen
            const auto image = readScreen ({ 0, 0, 1280, 1024 });
            savePicture (image, "clap-window-150");
            EXPECT_TRUE (looksLike (image, 21, 99, juce::Colour (0xffa9d8ee), 40)) << "the garden's sky, half as large again";
        }
#endif
        ASSERT_TRUE (gui->set_size (host.plugin(), width, height));
        host.runMainLoop (800);
        window.resize (width, height);
#ifndef _WIN32
        const auto image = readScreen ({ 0, 0, (int) width, (int) height });
        savePicture (image, opening == 0 ? "clap-window" : "clap-window-again");
        EXPECT_TRUE (looksLike (image, 550, 714, juce::Colour (0xff121519), 2)) << "the window's background";
        EXPECT_TRUE (looksLike (image, 14 + 10, 66 + 2, juce::Colour (0xffa9d8ee), 40)) << "the garden's sky";
#endif
        EXPECT_TRUE (gui->hide (host.plugin()));
        gui->destroy (host.plugin());
        host.runMainLoop (200);
    }
    EXPECT_GT (audio.blocksPlayed(), 100) << "the audio played on all the while";
    EXPECT_TRUE (host.record.resizeRequests.empty()) << "the host's own sizes are not asked back of it";
    EXPECT_TRUE (host.record.wrongThreadCalls.empty()) << host.record.wrongThreadCalls.front();
}

#ifndef _WIN32
TEST (ClapWindow, NoneForAHostWithoutFileDescriptorSupport)
{
    // JUCE's messages would have no loop to run in on the host's main thread. The window is
    // still said to be there: hosts ask with a host of no extensions when they scan.
    ClapHost host (theClapFile(), pluginId, false);
    ASSERT_NE (host.plugin(), nullptr);
    const auto* gui = host.extension<clap_plugin_gui_t> (CLAP_EXT_GUI);
    EXPECT_TRUE (gui->is_api_supported (host.plugin(), CLAP_WINDOW_API_X11, false));
    EXPECT_FALSE (gui->create (host.plugin(), CLAP_WINDOW_API_X11, false));
    // and it plays as any host's
    setValues (host, { { "Water", 100.0 } });
    host.activate (48000.0, 512);
    auto audio = channelsOf (syntheticSong (48000.0, 2.0));
    const auto before = audio;
    host.processAll (audio, 512);
    EXPECT_NE (audio, before);
}
#endif
