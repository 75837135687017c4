/*
 * Builds the lines of a POSIX shell script that removes, creates, copies and moves files. Paths
 * pass through quote, so blanks and shell characters in them stay literal.
 */
#include "ScriptDialect.h"

namespace Tazu::ScriptDialect
{
bool isSafePath (const juce::String& path)
{
    if (! path.startsWithChar ('/') || path.containsChar (0))
        return false;
    juce::StringArray parts;
    parts.addTokens (path, "/", {});
    parts.removeEmptyStrings();
    if (parts.isEmpty())
        return false; // the root
    // "/usr/../etc" is refused because it names another place than it seems to; "/usr//lib"
    // passes, as empty parts were dropped.
    return ! parts.contains ("..") && ! parts.contains ("."); // "/." would stand for the root
}

juce::String quote (const juce::String& text)
{
    // A single quote cannot be escaped inside single quotes, so the text is closed, an escaped
    // quote added and the text reopened: it's becomes 'it'\''s'.
    return "'" + text.replace ("'", "'\\''") + "'";
}

juce::String removeFolder (const juce::String& path)
{
    return "rm -rf -- " + quote (path);
}

juce::String removeFile (const juce::String& path)
{
    return "rm -f -- " + quote (path);
}

juce::String makeFolder (const juce::String& path)
{
    return "[ -d " + quote (path) + " ] || mkdir -p -- " + quote (path);
}

juce::StringArray copy (const juce::String& source, const juce::String& target)
{
    // With -T an existing folder at the target is not taken as a place to copy into. The second
    // line must directly follow the first, because $? holds the status of the last command.
    return { "cp -f -T -- " + quote (source) + " " + quote (target), "[ $? -eq 0 ] || exit 1" };
}

juce::StringArray move (const juce::String& source, const juce::String& target)
{
    return { "mv -f -T -- " + quote (source) + " " + quote (target), "[ $? -eq 0 ] || exit 1" };
}

juce::StringArray end()
{
    return { "exit 0" };
}

juce::String lineEnd()
{
    return "\n";
}
} // namespace Tazu::ScriptDialect
