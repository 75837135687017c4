/*
 * Starts one Xvfb server for the test process, points DISPLAY at it, and silences Xlib's error
 * handling. Both steps run once, through function-local statics that keep their outcome, failure
 * included. usePrivateDisplay has to come before the first connection to a display.
 */
#include "PrivateDisplay.h"

#include <dlfcn.h>
#include <unistd.h>

namespace ViewsTest
{

namespace
{
    juce::String& displayName()
    {
        static juce::String name;
        return name;
    }
} // namespace

void ignoreXErrors()
{
    using Handler = int (*) (void*, void*);
    using SetHandler = Handler (*) (Handler);
    static const bool installed = []
    {
        // The handle is never closed, as the handler is process-wide state inside the loaded
        // library. Xlib's default handler would end the process on an error.
        auto* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_GLOBAL);
        auto set = x11 != nullptr ? reinterpret_cast<SetHandler> (dlsym (x11, "XSetErrorHandler")) : nullptr;
        if (set == nullptr)
            return false;
        set ([] (void*, void*)
             { return 0; });
        return true;
    }();
    juce::ignoreUnused (installed);
}

bool usePrivateDisplay()
{
    static const bool started = []
    {
        static std::unique_ptr<juce::ChildProcess> server = std::make_unique<juce::ChildProcess>();

        // The shell keeps the server as long as this process lives and prints the
        // display number the server reports (an empty line when it could not start).
        const juce::String script = "Xvfb -displayfd 1 -nolisten tcp -screen 0 1920x1080x24 2>/dev/null & x=$!; "
                                    "while kill -0 \"$0\" 2>/dev/null && kill -0 $x 2>/dev/null; do sleep 0.5; done; "
                                    "kill $x 2>/dev/null; echo";
        // The word after the script becomes the shell's $0, here this process's id.
        if (! server->start (juce::StringArray { "/bin/sh", "-c", script, juce::String ((int) ::getpid()) }, juce::ChildProcess::wantStdOut))
            return false;

        juce::String display;
        char c = 0;
        // One byte at a time, because the pipe stays open while the server runs and a larger read
        // could block. "12" and a newline give ":12".
        while (server->readProcessOutput (&c, 1) == 1 && c != '\n')
            display << c;

        display = display.trim();
        if (display.isEmpty() || ! display.containsOnly ("0123456789"))
            return false;

        displayName() = ":" + display;
        setenv ("DISPLAY", displayName().toRawUTF8(), 1);
        return true;
    }();
    return started;
}

juce::String privateDisplayName()
{
    return displayName();
}

} // namespace ViewsTest
