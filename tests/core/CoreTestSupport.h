#pragma once

#include <juce_core/juce_core.h>

#include <sys/stat.h>
#include <unistd.h>

namespace CoreTest
{
/** The helper program of these tests (a second process). */
inline juce::File helper()
{
    return juce::File (TAZU_CORE_HELPER);
}

/** Runs the helper with the arguments and returns what it printed. */
inline juce::String runHelper (const juce::StringArray& arguments, int timeoutMs = 20000)
{
    juce::StringArray command { helper().getFullPathName() };
    command.addArray (arguments);
    juce::ChildProcess child;
    if (! child.start (command, juce::ChildProcess::wantStdOut))
        return "<not started>";
    auto output = child.readAllProcessOutput();
    child.waitForProcessToFinish (timeoutMs);
    return output;
}

/** Runs the helper as the unprivileged user "nobody" (65534). */
inline juce::String runHelperAsNobody (const juce::StringArray& arguments)
{
    juce::StringArray command { "/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", helper().getFullPathName() };
    command.addArray (arguments);
    juce::ChildProcess child;
    if (! child.start (command, juce::ChildProcess::wantStdOut))
        return "<not started>";
    auto output = child.readAllProcessOutput();
    child.waitForProcessToFinish (20000);
    return output;
}

inline bool canSwitchToNobody()
{
    return geteuid() == 0 && juce::File ("/usr/bin/setpriv").existsAsFile();
}

/** A folder that other users may enter (the sandbox home is private to us); removed at the end. */
class SharedTempFolder
{
public:
    SharedTempFolder()
    {
        char pattern[] = "/tmp/tazu-shared-XXXXXX";
        if (mkdtemp (pattern) != nullptr)
        {
            folder = juce::File (pattern);
            chmod (pattern, 0755);
        }
    }

    ~SharedTempFolder()
    {
        if (folder.exists())
            folder.deleteRecursively();
    }

    const juce::File& get() const { return folder; }
    juce::File operator/ (const juce::String& relative) const { return folder.getChildFile (relative); }

private:
    juce::File folder;
};

inline void setMode (const juce::File& file, mode_t mode)
{
    chmod (file.getFullPathName().toRawUTF8(), mode);
}
} // namespace CoreTest
