// The content views over a large catalogue (the service's generated one: 5,000 products in
// 50 families) in a real window: building every family's view and the queue view as the
// main component does, switching through the families while their icons load, and
// scrolling a grid. A watchdog thread posts a message every 2 ms and records how late each
// one runs, which is the longest time the message thread was busy. The service runs as a
// process of its own, so the memory figures are the application's. Run under an X server:
//
//   xvfb-run -a build/bench/views/tazu_bench_content_views [families-to-visit]

#include "../BenchHost.h"
#include "MainBehaviour.h"
#include "controller/Controller.h"
#include "products/Metadata.h"
#include "views/content/GUI_ContentArea.h"
#include "views/content/GUI_ProductCard.h"
#include "views/progress/ProgressFormatter.h"
#include "views/style/GUI_LookAndFeel.h"
#include "views/style/GuiPalette.h"

#include <ContentDrives.h>
#include <JsonFile.h>
#include <ProductManager.h>
#include <ServerLogin.h>
#include <platform/KnownFolders.h>
#include <testing/TestService.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <string>
#include <thread>

namespace
{
double nowMs()
{
    return juce::Time::getMillisecondCounterHiRes();
}

/** Heap in use now (all arenas and mapped blocks), in MiB. */
double heapMiB()
{
    const auto info = mallinfo2();
    return (double) (info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

/** Resident memory of the thread stacks (8 MiB anonymous mappings with a guard page) and
    of the other anonymous mappings, in MiB. */
std::pair<double, double> anonymousMiB()
{
    juce::StringArray lines;
    lines.addLines (juce::File ("/proc/self/smaps").loadFileAsString());
    double stacks = 0, other = 0;
    juce::int64 size = 0;
    bool anonymous = false;
    for (const auto& line : lines)
    {
        if (line.containsChar ('-') && ! line.startsWith ("VmFlags") && line.upToFirstOccurrenceOf (" ", false, false).containsChar ('-'))
        {
            const auto range = line.upToFirstOccurrenceOf (" ", false, false);
            size = range.fromFirstOccurrenceOf ("-", false, false).getHexValue64() - range.upToFirstOccurrenceOf ("-", false, false).getHexValue64();
            anonymous = line.trim().endsWith ("0") || line.contains ("[heap]") || line.contains ("[stack") || line.fromLastOccurrenceOf (" ", false, false).isEmpty();
            anonymous = ! line.contains ("/");
        }
        else if (line.startsWith ("Rss:") && anonymous)
        {
            const auto kib = line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue();
            (size == 8 * 1024 * 1024 ? stacks : other) += (double) kib / 1024.0;
        }
    }
    return { stacks, other };
}

/** Resident memory now, in MiB. */
double residentMiB()
{
    juce::StringArray fields;
    fields.addTokens (juce::File ("/proc/self/statm").loadFileAsString(), " ", "");
    return fields.size() > 1 ? fields[1].getLargeIntValue() * (double) getpagesize() / (1024.0 * 1024.0) : 0.0;
}

bool pumpUntil (const std::function<bool()>& done, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! done() && juce::Time::getMillisecondCounter() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
    return done();
}

void pump (int ms)
{
    pumpUntil ([]
               { return false; },
               ms);
}

/** Posts a message every 2 ms from its own thread; the message thread notes how late each
    one arrives. The worst lateness is the longest stall since the last reset. */
class StallWatch
{
public:
    StallWatch()
    {
        thread = std::thread ([this]
                              {
                                  while (! stop)
                                  {
                                      const auto posted = nowMs();
                                      juce::MessageManager::callAsync ([this, posted] { note (nowMs() - posted); });
                                      std::this_thread::sleep_for (std::chrono::milliseconds (2));
                                  } });
    }

    ~StallWatch()
    {
        stop = true;
        thread.join();
        pump (20);
    }

    void reset() { worst = 0.0; }
    double worstMs() const { return worst; }
    /** What the bench is doing, printed with every stall over 30 ms when TAZU_BENCH_STALLS is set. */
    juce::String phase;

private:
    void note (double lateness)
    {
        if (lateness > worst)
            worst = lateness;
        if (lateness > 30.0 && verbose)
            std::printf ("  stall %.1f ms during %s\n", lateness, phase.toRawUTF8());
    }

    const bool verbose = std::getenv ("TAZU_BENCH_STALLS") != nullptr;

    std::atomic<bool> stop { false };
    double worst = 0.0;
    std::thread thread;
};

/** The main component's part in this: the content background and the views, one shown. */
struct Frame : juce::Component
{
    void paint (juce::Graphics& g) override { g.fillAll (GuiPalette::contentBackground); }
    void resized() override
    {
        for (auto* view : views)
            view->setBounds (getLocalBounds());
    }
    void show (int index)
    {
        for (int i = 0; i < views.size(); ++i)
            views[i]->setVisible (i == index);
    }
    juce::OwnedArray<GUI_ContentArea> views;
};

std::string makeSandbox()
{
    const char* base = std::getenv ("TMPDIR");
    std::string pattern = std::string (base != nullptr ? base : "/tmp") + "/tazu-bench-XXXXXX";
    if (mkdtemp (pattern.data()) == nullptr)
        std::abort();
    for (auto [name, sub] : { std::pair { "HOME", "" }, { "XDG_DATA_HOME", "/data" }, { "XDG_CONFIG_HOME", "/config" }, { "XDG_DOCUMENTS_DIR", "/Documents" }, { "XDG_RUNTIME_DIR", "/run" }, { "TMPDIR", "/tmp" } })
    {
        const auto path = pattern + sub;
        juce::File (path).createDirectory();
        setenv (name, path.c_str(), 1);
    }
    return pattern;
}

/** Whether every card in the visible part of the view has its icon delivered. */
bool visibleIconsIn (GUI_ContentArea& view)
{
    auto& grid = view.getGrid();
    const auto visible = grid.getViewport()->getViewArea();
    for (int i = 0; i < grid.getNumItemComponents(); ++i)
        if (auto* card = dynamic_cast<GUI_ProductCard*> (grid.getComponentForItem (i)))
            if (card->getParentComponent()->getBounds().intersects (visible) && ! view.getIconLoader().getIcon (card->getProductId()).loaded)
                return false;
    return true;
}

/** Bytes of the icon images the views hold. */
double iconMiB (juce::OwnedArray<GUI_ContentArea>& views, ProductManager& manager)
{
    double bytes = 0;
    for (auto* view : views)
        for (const auto id : manager.getProductIds())
        {
            const auto& icon = view->getIconLoader().getIcon (id);
            for (const auto* image : { &icon.base, &icon.contrast, &icon.grey, &icon.greyBright, &icon.glow, &icon.greyGlow })
                if (image->isValid())
                    bytes += (double) image->getWidth() * image->getHeight() * 4;
        }
    return bytes / (1024.0 * 1024.0);
}

/** The content service with the generated catalogue, as a process of its own. */
struct ServiceProcess
{
    static constexpr const char* username = "bench@dorvo.example";
    static constexpr const char* password = "bench-password";

    bool start()
    {
        // A free port, then wait until the service takes connections on it.
        int port = 0;
        {
            juce::StreamingSocket probe;
            if (! probe.createListener (0, "127.0.0.1"))
                return false;
            port = probe.getBoundPort();
        }
        if (! process.start (juce::StringArray { TAZU_SERVICE_BINARY, "--generate", "50,5000,20000", "--port", juce::String (port), "--user", juce::String (username) + ":" + password },
                             0))
            return false;

        const auto end = juce::Time::getMillisecondCounter() + 60000;
        bool up = false;
        while (! up && juce::Time::getMillisecondCounter() < end && process.isRunning())
        {
            juce::StreamingSocket socket;
            up = socket.connect ("127.0.0.1", port, 200);
            if (! up)
                juce::Thread::sleep (100);
        }
        if (! up)
            return false;

        baseUrl = "https://localhost:" + juce::String (port);
        setenv ("TAZU_SERVICE_URL", baseUrl.toRawUTF8(), 1);
        setenv ("TAZU_VERSION_URL", ("https://127.0.0.1:" + juce::String (port)).toRawUTF8(), 1);
        setenv ("TAZU_CA_FILE", TazuService::TestService::caFile().c_str(), 1);
        return true;
    }

    ~ServiceProcess()
    {
        if (process.isRunning())
            process.kill();
    }

    juce::ChildProcess process;
    juce::String baseUrl;
};

int run (int familiesToVisit)
{
    ServiceProcess service;
    if (! service.start())
    {
        std::printf ("the content service did not start\n");
        return 1;
    }

    const auto drive = Tazu::KnownFolders::home().getChildFile ("drive");
    drive.createDirectory();
    bench::BenchHost host ({ { drive, (juce::int64) 1e12 } });
    MainBehaviour behaviour; // the views' dialogs and clock, as in the program

    GUI_LookAndFeel lookAndFeel;
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);

    Tazu::KnownFolders::applicationDataFolder().createDirectory();
    Tazu::JsonFile settings (Tazu::KnownFolders::applicationDataFolder().getChildFile ("settings.json"));
    Tazu::ServerLogin login (Tazu::KnownFolders::applicationDataFolder(), "dorvo", service.baseUrl);
    bool signedIn = false, answered = false;
    login.loginWithCredentials (ServiceProcess::username, ServiceProcess::password, "os=win", [&] (Tazu::DownloadManager::DownloadResult r)
                                {
                                    signedIn = r.ok && login.errorMessage.empty();
                                    answered = true; });
    if (! pumpUntil ([&]
                     { return answered; },
                     10000)
        || ! signedIn)
    {
        std::printf ("sign-in failed\n");
        return 1;
    }

    int products = 0;
    {
        ProductManager manager (login, settings, host);
        manager.setUserFolderRoot (Tazu::KnownFolders::home().getChildFile ("User Content").getFullPathName());
        manager.setAutoUpdate (false);
        manager.refreshProducts();
        if (! pumpUntil ([&]
                         { return manager.getProductIds().size() >= 5000; },
                         60000))
        {
            std::printf ("the catalogue did not load\n");
            return 1;
        }
        products = (int) manager.getProductIds().size();
        pump (500); // the start-up work settles a little; the scans go on meanwhile

        Metadata metadata (manager, login);
        juce::Component origin;
        Controller controller (origin, behaviour, manager);
        ProgressFormatter formatter (manager, behaviour);

        Frame frame;
        frame.setBounds (40, 40, 1240, 800);
        frame.addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
        frame.setVisible (true);
        pumpUntil ([&]
                   { return frame.isShowing(); },
                   5000);

        StallWatch watch;
        const auto memoryBefore = residentMiB();
        const auto heapBefore = heapMiB();

        // Building every view as the main component does, in one message-thread turn.
        const auto buildStart = nowMs();
        const auto& families = manager.getFamilies();
        for (const auto& family : families)
            frame.addChildComponent (frame.views.add (new GUI_ContentArea (manager, formatter, controller, metadata, family)));
        auto* queue = frame.views.add (new GUI_ContentArea (manager, formatter, controller, metadata, {}));
        queue->setQueueMode (true);
        queue->filter = 4;
        queue->sort = 4;
        frame.addChildComponent (queue);
        frame.resized();
        const auto buildMs = nowMs() - buildStart;
        int cards = 0;
        for (auto* view : frame.views)
            cards += juce::jmax (0, view->getNumItems() - 2);
        pump (200);
        const auto memoryBuilt = residentMiB();
        const auto heapBuilt = heapMiB();
        std::printf ("%d products, %d families: built %d views (%d cards) in %.1f ms, +%.1f MiB\n",
                     products,
                     (int) families.size(),
                     frame.views.size(),
                     cards,
                     buildMs,
                     memoryBuilt - memoryBefore);

        // Switching through the families; each view's icons load while it is shown.
        watch.reset();
        double worstSwitch = 0.0, worstStall = 0.0, totalIconWait = 0.0;
        const int visits = juce::jmin (familiesToVisit, (int) families.size());
        for (int i = 0; i < visits; ++i)
        {
            watch.phase = "switch to " + families[(size_t) i];
            const auto start = nowMs();
            frame.show (i);
            frame.getPeer()->performAnyPendingRepaintsNow();
            worstSwitch = juce::jmax (worstSwitch, nowMs() - start);

            auto& view = *frame.views[i];
            const auto iconStart = nowMs();
            pumpUntil ([&]
                       { return visibleIconsIn (view); },
                       10000);
            totalIconWait += nowMs() - iconStart;
            pump (50);
        }
        worstStall = watch.worstMs();
        const auto memorySwitched = residentMiB();
        std::printf ("switching through %d families: longest switch with its paint %.1f ms, longest stall %.1f ms "
                     "(icons loading meanwhile; %.0f ms on average until a view's visible icons were in), +%.1f MiB\n",
                     visits,
                     worstSwitch,
                     worstStall,
                     totalIconWait / juce::jmax (1, visits),
                     memorySwitched - memoryBefore);

        // Back to families seen earlier: the first ones (their icons were released and load
        // again from the cache) and the last ones (kept).
        watch.reset();
        double worstReturn = 0.0;
        const int returns[] = { 0, 1, 2, visits - 2, visits - 1, 0 };
        for (const auto i : returns)
        {
            if (i < 0)
                continue;
            watch.phase = "back to " + families[(size_t) i];
            const auto start = nowMs();
            frame.show (i);
            frame.getPeer()->performAnyPendingRepaintsNow();
            worstReturn = juce::jmax (worstReturn, nowMs() - start);
            pumpUntil ([&]
                       { return visibleIconsIn (*frame.views[i]); },
                       10000);
            pump (100);
        }
        std::printf ("returning to earlier families: longest switch with its paint %.1f ms, longest stall %.1f ms\n",
                     worstReturn,
                     watch.worstMs());

        // Scrolling the first family's grid from top to bottom and back, 40 pixels a frame.
        frame.show (0);
        pump (300);
        watch.reset();
        watch.phase = "scrolling";
        auto* viewport = frame.views[0]->getGrid().getViewport();
        const int bottom = viewport->getViewedComponent()->getHeight() - viewport->getHeight();
        double worstStep = 0.0;
        int steps = 0;
        for (int pass = 0; pass < 2; ++pass)
            for (int y = 0; y <= bottom; y += 40)
            {
                const auto start = nowMs();
                viewport->setViewPosition (0, pass == 0 ? y : bottom - y);
                frame.getPeer()->performAnyPendingRepaintsNow();
                worstStep = juce::jmax (worstStep, nowMs() - start);
                ++steps;
                pump (16); // a wheel event per frame
            }
        pump (300);
        std::printf ("scrolling %d steps over %d pixels: longest step with its paint %.1f ms, longest stall %.1f ms\n",
                     steps,
                     bottom,
                     worstStep,
                     watch.worstMs());

        const auto memoryEnd = residentMiB();
        watch.phase = "measuring";
        malloc_trim (0);
        const auto [stacks, anonymous] = anonymousMiB();
        std::printf ("anonymous resident memory: thread stacks %.1f MiB, other %.1f MiB\n", stacks, anonymous);
        const auto memoryTrimmed = residentMiB();
        const auto heapEnd = heapMiB();
        std::printf ("resident memory above the start: %.1f MiB after building, %.1f MiB after switching and scrolling, "
                     "%.1f MiB with freed memory returned (resident %.1f MiB in all)\n",
                     memoryBuilt - memoryBefore,
                     memoryEnd - memoryBefore,
                     memoryTrimmed - memoryBefore,
                     memoryTrimmed);
        std::printf ("heap in use above the start: %.1f MiB after building, %.1f MiB at the end, of which icon images %.1f MiB\n",
                     heapBuilt - heapBefore,
                     heapEnd - heapBefore,
                     iconMiB (frame.views, manager));

        const auto teardownStart = nowMs();
        frame.views.clear();
        std::printf ("destroying the views: %.1f ms\n", nowMs() - teardownStart);
        frame.removeFromDesktop();
        manager.stopAll();
    }

    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    // Windows without a JUCEApplication: claim to be one, so JUCE installs its X handlers.
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase*
    { return nullptr; };

    const auto sandbox = makeSandbox();
    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = run (argc > 1 ? std::max (1, std::atoi (argv[1])) : 50);
    }
    juce::File (sandbox).deleteRecursively();
    return result;
}
