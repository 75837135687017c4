#pragma once

#include <juce_core/juce_core.h>

namespace Tazu::ScriptRunner
{
/** The program that runs the system's scripts: /bin/sh on Linux, cmd.exe from the
    system folder on Windows. */
juce::File interpreter();

/** Its arguments for one script file: the path for sh, "/c" and the path for cmd.exe. */
juce::StringArray argumentsFor (const juce::File& scriptFile);

/** Runs one script from a copy of its own and deletes the copy afterwards. Linux: a file
    made exclusively (never through a link) in a private folder in $TMPDIR or /tmp, run by
    /bin/sh. Windows: "elevated_session.bat" in the temporary folder, or when that exists
    "elevated_session2.bat", "elevated_session3.bat" and so on, made exclusively and run by
    cmd.exe; the UTF-8 text is written in the OEM code page, which cmd.exe reads batch files
    in, and a text that code page cannot hold is not run. Output is discarded. The script's exit code, 1 when it could not be run.
    Blocks until the script ends; any thread. */
int run (const juce::MemoryBlock& script);
} // namespace Tazu::ScriptRunner
