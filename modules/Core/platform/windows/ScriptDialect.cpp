#include "ScriptDialect.h"

namespace Tazu::ScriptDialect
{
namespace
{
    const juce::String errorCheck ("if %errorlevel% neq 0 goto :error");

    bool isDriveLetter (juce::juce_wchar c)
    {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    }

    // cmd.exe expands % (and ! with delayed expansion) even inside quotes; the others
    // are harmless there but are never needed in a path we write.
    bool hasCharacterCmdReads (const juce::String& path)
    {
        for (auto p = path.getCharPointer(); ! p.isEmpty(); ++p)
            if (*p < 0x20 || *p == 0x7f || juce::String ("%!^&|<>\"*?/").containsChar (*p))
                return true;
        return false;
    }

    /** The script stops before a transfer whose source is missing (Wine's "move" then
        leaves the error level at 0) or whose target is a folder ("copy" and "move" would
        put the file into it). */
    juce::StringArray checksBefore (const juce::String& source, const juce::String& target)
    {
        return { "if not exist " + quote (source) + " goto :error", "if exist " + quote (target + "\\*") + " goto :error" };
    }

    juce::StringArray transfer (const char* command, const juce::String& source, const juce::String& target)
    {
        auto lines = checksBefore (source, target);
        lines.add (juce::String (command) + " " + quote (source) + " " + quote (target));
        lines.add (errorCheck);
        return lines;
    }
} // namespace

bool isSafePath (const juce::String& path)
{
    if (path.length() < 4 || hasCharacterCmdReads (path))
        return false;

    juce::String rest;
    if (isDriveLetter (path[0]) && path[1] == ':' && path[2] == '\\')
        rest = path.substring (3);
    else if (path.startsWith ("\\\\"))
    {
        // \\server\share\ and at least one part below the share.
        const auto server = path.substring (2).upToFirstOccurrenceOf ("\\", false, false);
        const auto share = path.substring (3 + server.length()).upToFirstOccurrenceOf ("\\", false, false);
        if (server.isEmpty() || share.isEmpty() || server == "." || server == "?")
            return false;
        rest = path.substring (4 + server.length() + share.length());
    }
    else
        return false;

    if (rest.containsChar (':'))
        return false; // a stream of a file, or a second drive

    juce::StringArray parts;
    parts.addTokens (rest, "\\", {});
    parts.removeEmptyStrings();
    if (parts.isEmpty())
        return false; // the drive's or the share's root
    for (const auto& part : parts)
        if (part.endsWithChar ('.') || part.endsWithChar (' '))
            return false; // ".", ".." and names Windows would change
    return true;
}

juce::String quote (const juce::String& text)
{
    return (text.startsWithChar ('"') ? "" : "\"") + text + (text.endsWithChar ('"') ? "" : "\"");
}

juce::String removeFolder (const juce::String& path)
{
    return "rmdir /s /q " + quote (path);
}

juce::String removeFile (const juce::String& path)
{
    return "del /f " + quote (path);
}

juce::String makeFolder (const juce::String& path)
{
    return "if not exist \"" + path + "\" mkdir " + quote (path);
}

juce::StringArray copy (const juce::String& source, const juce::String& target)
{
    return transfer ("copy", source, target);
}

juce::StringArray move (const juce::String& source, const juce::String& target)
{
    return transfer ("move", source, target);
}

juce::StringArray end()
{
    return { "exit /b 0", ":error", "exit /b 1" };
}

juce::String lineEnd()
{
    return "\r\n";
}
} // namespace Tazu::ScriptDialect
