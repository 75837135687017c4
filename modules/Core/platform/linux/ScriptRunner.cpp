/*
 * Writes a script into a fresh temporary folder, runs it with the shell, waits for it and removes
 * both again. The result is 0 only when the script was fully written, started and ended with 0.
 */
#include "ScriptRunner.h"

#include "ElevationLauncher.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Tazu::ScriptRunner
{
namespace
{
    juce::File temporaryRoot()
    {
        const auto fromEnvironment = juce::SystemStats::getEnvironmentVariable ("TMPDIR", {});
        // A relative or missing TMPDIR is passed over for /tmp.
        if (fromEnvironment.startsWithChar ('/') && juce::File (fromEnvironment).isDirectory())
            return juce::File (fromEnvironment);
        return juce::File ("/tmp");
    }
} // namespace

juce::File interpreter()
{
    return juce::File ("/bin/sh");
}

juce::StringArray argumentsFor (const juce::File& scriptFile)
{
    return { scriptFile.getFullPathName() };
}

int run (const juce::MemoryBlock& script)
{
    // A private folder of our own, and a file made there exclusively, never through a link.
    auto pattern = temporaryRoot().getChildFile ("tazu-elevated-XXXXXX").getFullPathName().toStdString();
    // mkdtemp replaces the X characters in place, so the folder's real name is in pattern only
    // after this call.
    if (mkdtemp (pattern.data()) == nullptr)
        return 1;
    const juce::File folder (juce::String (pattern.c_str()));
    const auto scriptFile = folder.getChildFile ("elevated_session.sh");

    int exitCode = 1;
    const int fd = open (scriptFile.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0)
    {
        const bool written = write (fd, script.getData(), script.getSize()) == (ssize_t) script.getSize();
        // A short write or a failed close counts as a failure, so half a script is never run.
        if (close (fd) == 0 && written)
        {
            if (auto shell = spawnProcess (interpreter(), argumentsFor (scriptFile)))
            {
                shell->waitForExit (-1);
                // Failures are at least 1: an exit code of 3 stays 3, while a negative one becomes
                // 1.
                exitCode = shell->getExitCode() == 0 ? 0 : juce::jmax (1, shell->getExitCode());
            }
        }
        // The shell reads the script while it runs, so the file goes only after the wait; rmdir
        // then needs the folder to be empty.
        unlink (scriptFile.getFullPathName().toRawUTF8());
    }
    rmdir (folder.getFullPathName().toRawUTF8());
    return exitCode;
}
} // namespace Tazu::ScriptRunner
