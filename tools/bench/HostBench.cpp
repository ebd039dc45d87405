// KOV Plenth - one-knob mastering
// Copyright (C) 2026 Kovarin. SPDX-License-Identifier: GPL-3.0-or-later
//
// What a user's host pays for the window: the built VST3 loaded through JUCE's VST3 hosting,
// its editor open in a real window (on Xvfb here), the message loop running as a host's does.
// Three scenes of 20 seconds each:
//   waiting  no audio, the garden waiting, as a host shows a freshly loaded plug-in;
//   ripe     a song playing on an audio thread in real time at Water 100 %, the garden full
//            and ripe;
//   pouring  the same song, the can held over the plants (the mouse's press and moves sent to
//            the plug-in's window as the X server sends them).
// The mouse's pointer is away from the window until the pour.
// Prints the CPU time of the message thread, the audio thread and the whole process, each as
// a share of one core, and what the window drew on the screen a second, as the X server's
// damage reports tell: frames (the moments drawn), repaints (rectangles copied to the window)
// and their pixels.
//
//   plenth_host_bench [--size PERCENT] [--seconds S] [--plugin PATH.vst3]
// --plugin measures another build of the plug-in, an earlier one for instance.
#include "Engine/Controls.h"
#include "support/OwnConfigFolder.h"
#include "support/SyntheticSong.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <poll.h>
#include <thread>

namespace juce
{
// JUCE's own step of the message loop on Linux; false: waits for the next event
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

double cpuSeconds (clockid_t clock)
{
    timespec t {};
    clock_gettime (clock, &t);
    return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
}

std::unique_ptr<juce::AudioPluginInstance> loadPlugin (const juce::File& bundle)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, bundle.getFullPathName());
    if (found.isEmpty())
        return nullptr;
    juce::String error;
    auto instance = format.createInstanceFromDescription (*found[0], rate, blockSize, error);
    if (instance != nullptr)
    {
        instance->setPlayConfigDetails (2, 2, rate, blockSize);
        instance->prepareToPlay (rate, blockSize);
    }
    return instance;
}

/** Sets the window's size the way a saved project does. */
void setWindowSize (juce::AudioPluginInstance& plugin, int percent)
{
    juce::MemoryBlock block;
    plugin.getStateInformation (block);
    auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    if (xml == nullptr)
        return;
    xml->setAttribute ("windowSize", percent);
    juce::AudioProcessor::copyXmlToBinary (*xml, block);
    plugin.setStateInformation (block.getData(), (int) block.getSize());
}

/** Plays audio through the plug-in in blocks from position on, looping. */
void play (juce::AudioPluginInstance& plugin, const juce::AudioBuffer<float>& song, int& position, int samples)
{
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    for (int done = 0; done < samples; done += blockSize)
    {
        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, song, ch, position, blockSize);
        plugin.processBlock (block, midi);
        position = (position + blockSize) % (song.getNumSamples() - blockSize);
    }
}

struct Shares
{
    double messageThread, audioThread, process;
    double frames, repaints, pixels; // a second
};

/** Counts what is drawn into a window, on a connection of its own, on a thread of its own
    whose CPU time it reports so that the counting stays out of the figures. */
class DamageCounter
{
public:
    /** Starts counting what is drawn into window; counts nothing where the X server has no
        damage reports. */
    explicit DamageCounter (Window window)
        : display (XOpenDisplay (nullptr))
    {
        int errorBase = 0;
        if (display == nullptr || ! XDamageQueryExtension (display, &eventBase, &errorBase))
            return;
        damage = XDamageCreate (display, window, XDamageReportRawRectangles);
        XFlush (display);
        counting = std::thread ([this]
                                { count(); });
    }

    ~DamageCounter()
    {
        stop();
        if (display != nullptr)
            XCloseDisplay (display);
    }

    /** Stops counting; the counts and the counting's CPU time stay as they are. */
    void stop()
    {
        running = false;
        if (counting.joinable())
            counting.join();
    }

    double frames = 0.0, repaints = 0.0, pixels = 0.0, cpuSeconds = 0.0;

private:
    void count()
    {
        const double start = ::cpuSeconds (CLOCK_THREAD_CPUTIME_ID);
        Time lastDrawn = 0;
        while (running.load())
        {
            pollfd waiting { ConnectionNumber (display), POLLIN, 0 };
            poll (&waiting, 1, 20);
            while (XPending (display) > 0)
            {
                XEvent event;
                XNextEvent (display, &event);
                if (event.type != eventBase + XDamageNotify)
                    continue;
                const auto& drawn = reinterpret_cast<const XDamageNotifyEvent&> (event);
                repaints += 1.0;
                pixels += (double) drawn.area.width * drawn.area.height;
                // the rectangles of one paint are copied within the same millisecond
                if (drawn.timestamp != lastDrawn)
                    frames += 1.0;
                lastDrawn = drawn.timestamp;
            }
        }
        XDamageDestroy (display, damage);
        XFlush (display);
        cpuSeconds = ::cpuSeconds (CLOCK_THREAD_CPUTIME_ID) - start;
    }

    Display* display;
    int eventBase = 0;
    Damage damage = 0;
    std::atomic<bool> running { true };
    std::thread counting;
};

/** Runs the message loop for seconds as a host's runs: asleep until the next event. JUCE's
    runDispatchLoopUntil instead wakes every millisecond to look for one, a cost of its own
    that would hide the window's. */
void runMessageLoopFor (double seconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double> (seconds);
    bool ended = false;
    juce::Timer::callAfterDelay ((int) std::ceil (1000.0 * seconds), [&ended]
                                 { ended = true; });
    while (! ended || std::chrono::steady_clock::now() < end)
        juce::dispatchNextMessageOnSystemQueue (false);
}

/** Runs the message loop for seconds with the editor open, while audio (if any) plays in real
    time on a thread of its own, and counts what is drawn into window. */
Shares measure (juce::AudioPluginInstance& plugin, const juce::AudioBuffer<float>* song, int& position, double seconds, Window window)
{
    std::atomic<bool> running { true };
    std::atomic<double> audioCpu { 0.0 };
    std::thread audio;
    if (song != nullptr)
    {
        audio = std::thread ([&]
                             {
            const double start = cpuSeconds (CLOCK_THREAD_CPUTIME_ID);
            auto next = std::chrono::steady_clock::now();
            const auto period = std::chrono::microseconds ((long long) (1.0e6 * blockSize / rate));
            while (running.load())
            {
                play (plugin, *song, position, blockSize);
                next += period;
                std::this_thread::sleep_until (next);
            }
            audioCpu = cpuSeconds (CLOCK_THREAD_CPUTIME_ID) - start; });
    }

    const double thread0 = cpuSeconds (CLOCK_THREAD_CPUTIME_ID), process0 = cpuSeconds (CLOCK_PROCESS_CPUTIME_ID);
    const auto wall0 = std::chrono::steady_clock::now();
    DamageCounter drawn (window);
    runMessageLoopFor (seconds);
    drawn.stop();
    const double wall = std::chrono::duration<double> (std::chrono::steady_clock::now() - wall0).count();
    const double thread = cpuSeconds (CLOCK_THREAD_CPUTIME_ID) - thread0;
    const double process = cpuSeconds (CLOCK_PROCESS_CPUTIME_ID) - process0 - drawn.cpuSeconds;
    running = false;
    if (audio.joinable())
        audio.join();
    return { thread / wall, audioCpu.load() / wall, process / wall, drawn.frames / wall, drawn.repaints / wall, drawn.pixels / wall };
}

/** The plug-in's own window: the first window inside the host's, as deep as they go. */
Window pluginWindow (Display* display, Window window)
{
    for (;;)
    {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree (display, window, &root, &parent, &children, &count) == 0 || count == 0)
            return window;
        window = children[0];
        XFree (children);
    }
}

/** Puts the X server's pointer at (x, y) of window, or of the screen where window is None. */
void putPointer (Display* display, Window window, juce::Point<int> at)
{
    XWarpPointer (display, None, window == None ? DefaultRootWindow (display) : window, 0, 0, 0, 0, at.x, at.y);
    XFlush (display);
}

/** A press, a move with the button held or a release of the first button at (x, y) of window,
    as the X server sends them. */
void sendMouse (Display* display, Window window, int type, juce::Point<int> at)
{
    XEvent event {};
    auto& b = event.xbutton;
    b.type = type;
    b.display = display;
    b.window = window;
    b.root = DefaultRootWindow (display);
    b.time = CurrentTime;
    b.x = b.x_root = at.x;
    b.y = b.y_root = at.y;
    b.same_screen = True;
    if (type == MotionNotify)
        event.xmotion.state = Button1Mask;
    else
        b.button = Button1;
    const long mask = type == ButtonPress ? ButtonPressMask : type == ButtonRelease ? ButtonReleaseMask
                                                                                    : ButtonMotionMask | PointerMotionMask;
    XSendEvent (display, window, True, mask, &event);
    XFlush (display);
}

void print (const char* scene, const Shares& s)
{
    std::printf ("%-8s message thread %5.1f %%   audio thread %5.1f %%   process %5.1f %%  (of one core)\n", scene, 100.0 * s.messageThread,
                 100.0 * s.audioThread, 100.0 * s.process);
    std::printf ("         drawn: %5.1f frames/s   %6.1f repaints/s   %6.3f Mpixels/s\n", s.frames, s.repaints, 1.0e-6 * s.pixels);
    std::fflush (stdout);
}
} // namespace

int main (int argc, char** argv)
{
    int size = 100;
    double seconds = 20.0;
    juce::File bundle (PLENTH_VST3_BUNDLE);
    for (int i = 1; i + 1 < argc; i += 2)
    {
        if (juce::String (argv[i]) == "--size")
            size = std::atoi (argv[i + 1]);
        else if (juce::String (argv[i]) == "--seconds")
            seconds = std::atof (argv[i + 1]);
        else if (juce::String (argv[i]) == "--plugin")
            bundle = juce::File::getCurrentWorkingDirectory().getChildFile (argv[i + 1]);
    }

    // the user's own window size stays out of the figures
    const plenth::test::OwnConfigFolder config ("plenth-bench-config");
    juce::ScopedJuceInitialiser_GUI juce;
    // Xvfb runs no window manager: the atoms a window's hints name are unknown to it
    XSetErrorHandler ([] (Display*, XErrorEvent*)
                      { return 0; });

    auto plugin = loadPlugin (bundle);
    if (plugin == nullptr)
    {
        std::fprintf (stderr, "cannot load %s\n", bundle.getFullPathName().toRawUTF8());
        return 1;
    }
    setWindowSize (*plugin, size);
    std::printf ("KOV Plenth's window at %d %%, %.0f s a scene, VST3 through JUCE's hosting\n", size, seconds);

    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
    {
        std::fprintf (stderr, "no X display\n");
        return 1;
    }
    // The user's mouse is elsewhere until the pour: at the screen's far corner, beyond the
    // window, which opens at the near one.
    const int screen = DefaultScreen (display);
    putPointer (display, None, { DisplayWidth (display, screen) - 1, DisplayHeight (display, screen) - 1 });
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    editor->setTopLeftPosition (0, 0);
    editor->addToDesktop (0);
    editor->setVisible (true);
    // the plug-in makes its window inside the host's as the host's first messages arrive
    runMessageLoopFor (0.5);
    const auto window = pluginWindow (display, (Window) (juce::pointer_sized_uint) editor->getPeer()->getNativeHandle());
    int position = 0;
    print ("waiting", measure (*plugin, nullptr, position, seconds, window));

    // Water at 100 %, a minute of the song learned, ten seconds played for the garden to ripen
    if (auto* water = plugin->getParameters()[0])
        water->setValueNotifyingHost ((float) (plenth::controls::waterAtTheSeed / plenth::controls::water.high));
    const auto song = plenth::syntheticSong (rate, 60.0);
    play (*plugin, song, position, song.getNumSamples() - blockSize);
    measure (*plugin, &song, position, 10.0, window);
    print ("ripe", measure (*plugin, &song, position, seconds, window));

    // The user takes the can from its place (110, 170 at 100 %) and holds it over the plants
    // while the song plays.
    const auto at = [size] (int x, int y)
    { return juce::Point<int> (x * size / 100, y * size / 100); };
    auto* water = plugin->getParameters()[0];
    const juce::String before = water->getCurrentValueAsText();
    putPointer (display, window, at (510, 220)); // where the pour ends, over the plants
    sendMouse (display, window, ButtonPress, at (110, 170));
    for (int step = 1; step <= 10; ++step)
        sendMouse (display, window, MotionNotify, at (110 + 40 * step, 170 + 5 * step));
    print ("pouring", measure (*plugin, &song, position, seconds, window));
    sendMouse (display, window, ButtonRelease, at (510, 220));
    std::printf ("         Water rose from %s to %s\n", before.toRawUTF8(), water->getCurrentValueAsText().toRawUTF8());
    XCloseDisplay (display);

    editor->removeFromDesktop();
    editor.reset();
    return 0;
}
