#pragma once

#include <juce_core/juce_core.h>

namespace Tazu
{

/** The account session's cookies: void (no stored session), or an object with one member
    per cookie, each an object with its "value". The message thread rebuilds and replaces
    the jar; header() may be called from any thread (a lock guards the jar). */
class CookieJar
{
public:
    /** Cuts a set-cookie value (several headers joined by commas) into cookie strings;
        the comma of a date stays inside its cookie. */
    static juce::StringArray splitSetCookie (const juce::String& value);

    /** Replaces the jar by the cookies of this value (none are kept from before; "deleted"
        drops a cookie) and answers the persistent ones, those that carried an "expires"
        attribute, each with its value only. */
    juce::var rebuild (const juce::String& setCookieValue);

    /** True for a name the jar keeps and the cookie file can hold: not empty, and no "=",
        ";", ",", white space or control characters. A set-cookie value's cookies with
        other names are left out of the jar (one warning per value). */
    static bool isCookieName (const juce::String& name);

    /** True for a jar as the cookie file must hold it: an object whose members are named
        like cookies (no "=", ";", ",", white space or control characters) and are objects
        whose "value", when present, is text. */
    static bool isJarShape (const juce::var& jar);

    /** "Cookie: a=1; b=2", or empty when the jar is void or holds no cookie. */
    juce::String header() const;

    void set (const juce::var& newJar);
    juce::var get() const;
    bool isVoid() const;

private:
    mutable juce::CriticalSection lock;
    juce::var jar;
};

} // namespace Tazu
