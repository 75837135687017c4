/*
 * Checks a link and hands it to the system's browser command. openUrl lets through only what
 * isOpenableUrl accepts, then starts the command with the launcher set by setLauncher or, when
 * that is empty, with UrlOpener::run. The launcher is shared between threads under launcherLock.
 */
#include "LinkOpener.h"

#include "Logging.h"
#include "platform/UrlOpener.h"

namespace Tazu::LinkOpener
{

namespace
{
    juce::CriticalSection& launcherLock()
    {
        static juce::CriticalSection lock;
        return lock;
    }

    Launcher& launcherSlot()
    {
        static Launcher launcher;
        return launcher;
    }

    bool isHostCharacter (juce::juce_wchar c)
    {
        return juce::CharacterFunctions::isLetterOrDigit (c) || c == '.' || c == '-' || c == '_' || c == '[' || c == ']'
               || c == ':' || c == '%';
    }
} // namespace

bool isOpenableUrl (const juce::String& url)
{
    for (auto p = url.getCharPointer(); ! p.isEmpty(); ++p)
        if (juce::CharacterFunctions::isWhitespace (*p) || *p < 0x20 || *p == 0x7f)
            return false;

    juce::String rest;
    if (url.startsWithIgnoreCase ("https://"))
        rest = url.substring (8);
    else if (url.startsWithIgnoreCase ("http://"))
        rest = url.substring (7);
    else
        return false;

    auto end = rest.indexOfAnyOf ("/?#");
    auto authority = end < 0 ? rest : rest.substring (0, end);
    auto host = authority.fromLastOccurrenceOf ("@", false, false);

    // Strip the port (not inside an IPv6 literal).
    if (host.startsWithChar ('['))
    {
        // "[::1]:80" gives the host "::1"; after the bracket only a colon and digits may follow.
        const auto close = host.indexOfChar (']');
        if (close < 0)
            return false;
        const auto after = host.substring (close + 1);
        if (after.isNotEmpty() && ! (after.startsWithChar (':') && after.substring (1).containsOnly ("0123456789")))
            return false;
        host = host.substring (1, close);
    }
    else if (host.containsChar (':'))
    {
        const auto port = host.fromFirstOccurrenceOf (":", false, false);
        // An empty port passes, since containsOnly holds for an empty string. A second colon fails
        // here.
        if (! port.containsOnly ("0123456789"))
            return false;
        host = host.upToFirstOccurrenceOf (":", false, false);
    }

    if (host.isEmpty())
        return false;

    for (auto p = host.getCharPointer(); ! p.isEmpty(); ++p)
        if (! isHostCharacter (*p))
            return false;

    return true;
}

bool openUrl (const juce::String& url)
{
    if (! isOpenableUrl (url))
    {
        // The address itself is not logged: links may carry tokens.
        Logging::logMessage ("Refused to open a link that is not an http or https address with a host", LogLevel::WARN);
        return false;
    }

    Launcher launcher;
    {
        // The launcher is copied under the lock and called outside it, so a slow start does not
        // hold up other threads.
        const juce::ScopedLock sl (launcherLock());
        launcher = launcherSlot();
    }

    const auto arguments = UrlOpener::commandFor (url);
    const bool started = launcher ? launcher (arguments) : UrlOpener::run (arguments);
    if (! started)
        Logging::logMessage ("Could not start " + arguments[0] + " to open a link", LogLevel::WARN);
    return started;
}

void setLauncher (Launcher launcher)
{
    const juce::ScopedLock sl (launcherLock());
    launcherSlot() = std::move (launcher);
}

} // namespace Tazu::LinkOpener
