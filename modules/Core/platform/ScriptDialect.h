#pragma once

#include <juce_core/juce_core.h>

/** The lines of the elevated file operations' script in the language of the system's
    script interpreter (ScriptRunner): POSIX sh on Linux, cmd.exe batch lines on Windows.
    Paths are put into a line only after isSafePath accepted them. Pure functions. */
namespace Tazu::ScriptDialect
{
/** A full path a script may name: not a file-system root, no "." or ".." part. Windows
    also wants a drive ("C:\...") or a share ("\\server\share\..."), backslashes only, no
    part ending in a dot or a blank (Windows would drop them), and none of the characters
    cmd.exe would read as its own (% ! ^ & | < > " and the wildcards * ?) or control characters. */
bool isSafePath (const juce::String& path);

/** The text as one word of a line, taken literally: single-quoted for sh, double-quoted
    for cmd.exe (where isSafePath leaves no character the quotes would not hold). */
juce::String quote (const juce::String& text);

/** Removes the folder with all it holds, never following a link out of it. */
juce::String removeFolder (const juce::String& path);

/** Removes the file or link. */
juce::String removeFile (const juce::String& path);

/** Makes the folder with its missing parents unless it is a folder already. */
juce::String makeFolder (const juce::String& path);

/** Copies or moves the file (a move: or folder) onto the target, which it replaces; a
    target that is a folder is never entered. The script ends with exit code 1 when it fails. */
juce::StringArray copy (const juce::String& source, const juce::String& target);
juce::StringArray move (const juce::String& source, const juce::String& target);

/** The last lines: exit code 0 when the script got there. */
juce::StringArray end();

/** What ends every line: "\n", "\r\n" for cmd.exe. */
juce::String lineEnd();
} // namespace Tazu::ScriptDialect
