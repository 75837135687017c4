// The real program on the generated catalogue of 5,000 products, downloading with the grid
// visible: how long its message thread leaves an X request unanswered. The program owns the
// clipboard (text copied from its search box); the bench asks for the clipboard every 10 ms
// and times each answer, which the program gives from its message loop. Prints the figures;
// asserts nothing about time. Run: xvfb-run -a build/bench/journeys/tazu_bench_program_stalls

#include "JourneyDriver.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <poll.h>
#include <vector>

namespace
{
using namespace Journeys;

/** Asks the clipboard's owner for its text and times the answer. */
class ClipboardProbe
{
public:
    ClipboardProbe() : display (XOpenDisplay (nullptr))
    {
        if (display == nullptr)
            return;
        window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 1, 1, 0, 0, 0);
        clipboard = XInternAtom (display, "CLIPBOARD", False);
        utf8 = XInternAtom (display, "UTF8_STRING", False);
        property = XInternAtom (display, "TAZU_BENCH_PROBE", False);
    }

    ~ClipboardProbe()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    bool opened() const { return display != nullptr; }
    bool ownerIsSomeone() { return display != nullptr && XGetSelectionOwner (display, clipboard) != None; }

    /** Milliseconds until the answer, or -1 after a time-out of a second. */
    double roundTrip()
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        XConvertSelection (display, clipboard, utf8, property, window, CurrentTime);
        XFlush (display);
        for (;;)
        {
            while (XPending (display) > 0)
            {
                XEvent event;
                XNextEvent (display, &event);
                if (event.type == SelectionNotify)
                {
                    XDeleteProperty (display, window, property);
                    return juce::Time::getMillisecondCounterHiRes() - start;
                }
            }
            const auto left = 1000.0 - (juce::Time::getMillisecondCounterHiRes() - start);
            if (left <= 0)
                return -1.0;
            pollfd fd { ConnectionNumber (display), POLLIN, 0 };
            ::poll (&fd, 1, (int) left + 1);
        }
    }

private:
    Display* display = nullptr;
    Window window = 0;
    Atom clipboard = 0, utf8 = 0, property = 0;
};

class ProgramStalls : public JourneyFixture
{
protected:
    TazuService::TestService::Options serviceOptions() override
    {
        TazuService::TestService::Options options;
        TazuService::Catalogue::GenerateOptions generate;
        generate.families = 50;
        generate.products = 5000;
        generate.files = 20000;
        options.catalogue = TazuService::Catalogue::generate (generate);
        return options;
    }
};

TEST_F (ProgramStalls, LongestMessageThreadStallWhileDownloadingWithTheGridVisible)
{
    ASSERT_TRUE (launchSignedIn()) << program.logText();

    // The search box takes a letter, copies it (the program now owns the clipboard) and is
    // emptied again, so the whole grid shows.
    click ({ 470, 403 });
    juce::Thread::sleep (1000);
    click ({ 470, 403 });
    typeText ("x");
    pressKey ("ctrl+a");
    pressKey ("ctrl+c");
    screenshot ("11-search-copied");
    pressKey ("BackSpace");
    ClipboardProbe probe;
    ASSERT_TRUE (probe.opened()) << "no X display " << juce::SystemStats::getEnvironmentVariable ("DISPLAY", {});
    // The start-up checks of 5,000 products may still hold the keys back for a while.
    for (int i = 0; i < 300 && ! probe.ownerIsSomeone(); ++i)
        juce::Thread::sleep (100);
    screenshot ("11-search-later");
    ASSERT_TRUE (probe.ownerIsSomeone()) << "the program does not own the clipboard";

    const auto measure = [&] (const char* what, int milliseconds)
    {
        std::vector<double> trips;
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
        while (juce::Time::getMillisecondCounter() < end)
        {
            trips.push_back (probe.roundTrip());
            juce::Thread::sleep (10);
        }
        std::sort (trips.begin(), trips.end());
        const auto lost = std::count (trips.begin(), trips.end(), -1.0);
        std::printf ("%-40s %5zu probes  median %6.2f ms  p99 %6.2f ms  longest %7.2f ms  unanswered %ld\n", what, trips.size(), trips[trips.size() / 2], trips[trips.size() * 99 / 100], trips.back(), (long) lost);
        std::fflush (stdout);
    };

    measure ("idle, grid visible", 5000);

    // The family's plug-in with all its expansions ("Install all"), then the next families'
    // plug-ins: downloads and installers run while the grid stays on screen.
    click (Spot::pluginButton);
    answerDialog (true, 10000);
    measure ("downloading, grid visible", 20000);
    screenshot ("11-generated-catalogue-downloading");

    // Scrolling the grid while downloading.
    for (int i = 0; i < 20; ++i)
        ViewsTest::ProgramDriver::run ({ "xdotool", "click", "5" });
    measure ("downloading, after scrolling", 10000);
    stop();
}
} // namespace
