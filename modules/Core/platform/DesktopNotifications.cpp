/*
 * Shows desktop toasts by running gdbus as a child process for each request, and learns of
 * dismissals from a second, long-lived gdbus that prints the service's signals. Showing a toast
 * stores its handler under the id the service returned; a close signal with that id takes the
 * handler out and calls it on the monitor thread. The handler map is therefore shared between
 * threads and guarded by a mutex. A recording backend keeps the same handler bookkeeping without
 * any desktop.
 */
#include "DesktopNotifications.h"

#include "../ToastHandler.h"
#include "../Utf8Text.h"

#include <atomic>

namespace Tazu
{
juce::String quoteGVariantString (const juce::String& text)
{
    juce::String out ("'");
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (c == '\\' || c == '\'')
            out << '\\' << juce::String::charToString (c);
        else if (c == '\n')
            out << "\\n";
        else if (c == '\t')
            out << "\\t";
        else if (c < 0x20 || c == 0x7F)
            out << "\\u" << juce::String::toHexString ((int) c).paddedLeft ('0', 4);
        else
            out << juce::String::charToString (c);
    }
    return out + "'";
}

namespace
{
    const char* const busName = "org.freedesktop.Notifications";
    const char* const objectPath = "/org/freedesktop/Notifications";

    juce::File findGdbus()
    {
        for (auto* candidate : { "/usr/bin/gdbus", "/bin/gdbus", "/usr/local/bin/gdbus" })
            if (juce::File (candidate).existsAsFile())
                return juce::File (candidate);
        return {};
    }

    bool sessionBusConfigured()
    {
        // Either the address variable or a socket named bus in the runtime folder counts as a
        // session bus; nothing is connected here, so a stale entry still passes.
        if (juce::SystemStats::getEnvironmentVariable ("DBUS_SESSION_BUS_ADDRESS", {}).isNotEmpty())
            return true;
        const auto runtime = juce::SystemStats::getEnvironmentVariable ("XDG_RUNTIME_DIR", {});
        return runtime.isNotEmpty() && juce::File (runtime).getChildFile ("bus").exists();
    }

    // Reads NotificationClosed signals from "gdbus monitor" on its own thread.
    class ClosedSignalMonitor : private juce::Thread
    {
    public:
        ClosedSignalMonitor (const juce::File& gdbus, std::function<void (juce::int64, int)> onClosed)
            : juce::Thread ("Toast monitor"), closed (std::move (onClosed))
        {
            // gdbus buffers its output when it goes to a pipe; stdbuf makes it line by line.
            juce::StringArray command;
            // Without stdbuf the monitor still starts, but signals may then arrive late, in
            // buffered batches.
            for (auto* stdbuf : { "/usr/bin/stdbuf", "/bin/stdbuf" })
                if (juce::File (stdbuf).existsAsFile())
                {
                    command.addArray ({ stdbuf, "-oL" });
                    break;
                }
            command.addArray ({ gdbus.getFullPathName(), "monitor", "--session", "--dest", busName, "--object-path", objectPath });
            // The thread starts only if the child did; otherwise toasts still show but no
            // dismissal is reported.
            if (process.start (command, juce::ChildProcess::wantStdOut))
                startThread();
        }

        ~ClosedSignalMonitor() override
        {
            // The order matters: the exit flag is set first, then killing the child makes the
            // pending read return, and only then can the thread be joined.
            signalThreadShouldExit();
            process.kill(); // ends the blocking read
            stopThread (2000);
        }

    private:
        void run() override
        {
            // One byte at a time: a larger read waits until the whole block has arrived.
            std::string line;
            char c = 0;
            while (! threadShouldExit())
            {
                // Anything but one byte means the child has ended or was killed, so the thread
                // finishes and is not restarted.
                if (process.readProcessOutput (&c, 1) != 1)
                    return;
                if (c != '\n')
                {
                    line += c;
                    continue;
                }
                handleLine (Utf8Text::toString (line));
                line.clear();
            }
        }

        void handleLine (const juce::String& line)
        {
            // "...: org.freedesktop.Notifications.NotificationClosed (uint32 12, uint32 2)"
            const auto arguments = line.fromFirstOccurrenceOf (".NotificationClosed (", false, false);
            // Other signals and gdbus's own status lines lack the marker and are dropped here.
            if (arguments.isEmpty())
                return;
            juce::StringArray words;
            words.addTokens (arguments.removeCharacters ("(),"), " ", {});
            words.removeEmptyStrings();
            // The sample line above splits into uint32, 12, uint32, 2, giving id 12 and reason 2.
            // Checking the type words keeps a differently shaped signal from being read as an id.
            if (words.size() >= 4 && words[0] == "uint32" && words[2] == "uint32")
                closed (words[1].getLargeIntValue(), words[3].getIntValue());
        }

        juce::ChildProcess process;
        std::function<void (juce::int64, int)> closed;
    };

    class DesktopToastBackend : public ToastBackend
    {
    public:
        DesktopToastBackend() : gdbus (findGdbus()) {}

        bool isSupported() override { return gdbus != juce::File() && sessionBusConfigured(); }

        bool isInitialised() override { return initialised; }

        bool initialise (const juce::String& name, const juce::String&) override
        {
            juce::String output;
            // Asking for the server's details serves as a probe: it succeeds only if a
            // notification service answers.
            if (! call ("GetServerInformation", {}, output))
                return false;
            appName = name;
            initialised = true;
            return true;
        }

        juce::int64 show (const juce::String& title, const juce::String& message, std::shared_ptr<ToastHandler> handler) override
        {
            juce::String output;
            // Arguments follow the order of Notify: application, id to replace (0 for a new
            // toast), icon, title, text, actions, hints, expiry. The empty containers carry
            // explicit types because GVariant text cannot infer them, and -1 leaves the expiry to
            // the service.
            if (! call ("Notify",
                        { quoteGVariantString (appName), "uint32 0", quoteGVariantString (""), quoteGVariantString (title), quoteGVariantString (message), "@as []", "@a{sv} {}", "int32 -1" },
                        output))
                return -1;

            // "(uint32 7,)"
            juce::StringArray words;
            words.addTokens (output.removeCharacters ("(),"), " \n", {});
            words.removeEmptyStrings();
            // The sample reply above gives the words uint32 and 7, so the id is 7. Any other shape
            // counts as not shown, and the handler is dropped.
            if (words.size() < 2 || words[0] != "uint32" || ! words[1].containsOnly ("0123456789"))
                return -1;

            const auto id = words[1].getLargeIntValue();
            {
                std::lock_guard<std::mutex> guard (lock);
                handlers[id] = std::move (handler);
            }
            // The monitor starts with the first toast shown and is kept for later ones; clear()
            // ends it, and the next show() starts a new one.
            if (monitor == nullptr)
                monitor = std::make_unique<ClosedSignalMonitor> (gdbus, [this] (juce::int64 closedId, int reason)
                                                                 { notifyClosed (closedId, reason); });
            return id;
        }

        void hide (juce::int64 id) override
        {
            juce::String output;
            call ("CloseNotification", { "uint32 " + juce::String (id) }, output);
            std::lock_guard<std::mutex> guard (lock);
            // The handler goes even if the call failed, so a toast hidden by the program reports
            // nothing afterwards.
            handlers.erase (id);
        }

        void clear() override
        {
            // The ids are copied out first because hide() takes the same non-recursive mutex and
            // erases from the map being walked.
            std::vector<juce::int64> ids;
            {
                std::lock_guard<std::mutex> guard (lock);
                for (const auto& entry : handlers)
                    ids.push_back (entry.first);
            }
            for (const auto id : ids)
                hide (id);
            // Done without holding the lock: the monitor thread may be waiting for it in
            // notifyClosed(), and joining that thread would then stall.
            monitor.reset();
        }

        // Joins the monitor thread while the map and mutex its callback uses still exist.
        ~DesktopToastBackend() override { monitor.reset(); }

    private:
        bool call (const juce::String& method, const juce::StringArray& arguments, juce::String& output)
        {
            juce::StringArray command { gdbus.getFullPathName(), "call", "--session", "--timeout", "5", "--dest", busName, "--object-path", objectPath, "--method", juce::String (busName) + "." + method };
            command.addArray (arguments);

            juce::ChildProcess child;
            if (! child.start (command, juce::ChildProcess::wantStdOut))
                return false;
            // Output is drained before waiting, so a child with much to print cannot block on a
            // full pipe.
            output = child.readAllProcessOutput();
            // The limit exceeds the 5 seconds given to gdbus, letting gdbus report its own timeout
            // first.
            if (! child.waitForProcessToFinish (8000))
            {
                child.kill();
                return false;
            }
            return child.getExitCode() == 0;
        }

        void notifyClosed (juce::int64 id, int reason)
        {
            std::shared_ptr<ToastHandler> handler;
            {
                std::lock_guard<std::mutex> guard (lock);
                if (auto found = handlers.find (id); found != handlers.end())
                {
                    // Taking the handler out under the lock means it fires at most once; calling
                    // it after the lock is released lets it call back into this backend without
                    // deadlock.
                    handler = found->second;
                    handlers.erase (found);
                }
            }
            if (handler != nullptr)
                handler->toastDismissed (reason);
        }

        juce::File gdbus;
        juce::String appName;
        bool initialised = false;
        std::mutex lock;
        std::map<juce::int64, std::shared_ptr<ToastHandler>> handlers;
        std::unique_ptr<ClosedSignalMonitor> monitor;
    };
} // namespace

std::unique_ptr<ToastBackend> createDesktopToastBackend()
{
    return std::make_unique<DesktopToastBackend>();
}

//==============================================================================
bool RecordingToastBackend::initialise (const juce::String& appName, const juce::String& appUserModelId)
{
    ++initialiseCalls;
    lastAppName = appName;
    lastAppUserModelId = appUserModelId;
    initialised = initialiseSucceeds;
    return initialised;
}

juce::int64 RecordingToastBackend::show (const juce::String& title, const juce::String& message, std::shared_ptr<ToastHandler> handler)
{
    if (! showSucceeds)
        return -1;
    // Ids count up from 100, so the first toast is 100 and the next 101; a refused toast uses
    // none.
    const auto id = nextId++;
    shown.push_back ({ id, title, message });
    // Only the handler map is locked, as dismiss() may run on another thread; the public records
    // are not protected.
    std::lock_guard<std::mutex> guard (handlerLock);
    handlers[id] = std::move (handler);
    return id;
}

void RecordingToastBackend::hide (juce::int64 id)
{
    hidden.push_back (id);
    std::lock_guard<std::mutex> guard (handlerLock);
    handlers.erase (id);
}

void RecordingToastBackend::clear()
{
    ++clearCalls;
    std::lock_guard<std::mutex> guard (handlerLock);
    handlers.clear();
}

void RecordingToastBackend::dismiss (juce::int64 id)
{
    std::shared_ptr<ToastHandler> handler;
    {
        std::lock_guard<std::mutex> guard (handlerLock);
        if (auto found = handlers.find (id); found != handlers.end())
        {
            handler = found->second;
            handlers.erase (found);
        }
    }
    // Reason 2 is the service's code for a toast closed by the user. An unknown or already hidden
    // id does nothing.
    if (handler != nullptr)
        handler->toastDismissed (2);
}
} // namespace Tazu
