/*
 * Turns a joined set-cookie value into the session's jar and the jar back into a request header.
 * The value is cut into cookies, each cookie into its attributes, and the finished jar replaces
 * the old one in a single step under the lock. Another thread asking for the header thus sees the
 * old cookies or the new ones, never a mixture.
 */
#include "CookieJar.h"

#include <Logging.h>
#include <Utf8Text.h>

#include <string_view>

namespace Tazu
{

namespace
{
    // The value is cut on its UTF-8 bytes: every separator is ASCII, and walking a
    // juce::String by index starts again from its beginning at every step.
    std::string_view bytesOf (const juce::String& text) { return { text.toRawUTF8(), text.getNumBytesAsUTF8() }; }

    juce::String piece (std::string_view text, size_t start, size_t end)
    {
        return Utf8Text::toString (text.substr (start, end - start));
    }

    // Gives at least one part, even for empty text, so rebuild() may read parts[0] unchecked.
    // "a;;b" gives "a", "" and "b".
    juce::StringArray splitKeepingEmpty (std::string_view text, char separator)
    {
        juce::StringArray parts;
        size_t start = 0;
        for (;;)
        {
            const auto next = text.find (separator, start);
            if (next == std::string_view::npos)
            {
                parts.add (piece (text, start, text.size()));
                return parts;
            }
            parts.add (piece (text, start, next));
            start = next + 1;
        }
    }

    // A line break inside a cookie would otherwise end the header line and begin another.
    juce::String withoutLineBreaks (const juce::String& s) { return s.removeCharacters ("\r\n"); }
} // namespace

bool CookieJar::isCookieName (const juce::String& name)
{
    if (name.isEmpty())
        return false;
    for (auto c : name)
        if (c <= ' ' || c == 127 || c == '=' || c == ';' || c == ',')
            return false;
    return true;
}

juce::StringArray CookieJar::splitSetCookie (const juce::String& value)
{
    const auto text = bytesOf (value);
    const auto length = text.size();
    juce::StringArray cookies;
    size_t start = 0;

    for (size_t i = 0; i < length; ++i)
    {
        if (text[i] != ',')
            continue;

        auto next = i + 1;
        while (next < length && text[next] == ' ')
            ++next;
        // Nothing follows the comma, so it stays in the last cookie.
        if (next >= length)
            continue;

        // Up to the next separator only, so every byte is looked at a bounded number of times.
        const auto k = text.find_first_of ("=,;", next);
        // A comma separates cookies only if an "=" comes before the next "," or ";". In "a=1;
        // expires=Mon, x, b=2" the search from x meets a comma, so the first comma stays; the
        // search from b meets "=", so the text is cut there.
        if (k != std::string_view::npos && text[k] == '=')
        {
            cookies.add (piece (text, start, i));
            start = next;
            // The loop's own increment then lands on the first character of the new cookie.
            i = next - 1;
        }
    }
    cookies.add (piece (text, start, length));
    return cookies;
}

juce::var CookieJar::rebuild (const juce::String& setCookieValue)
{
    auto* rebuilt = new juce::DynamicObject();
    // Owns the object from here on; the raw pointer stays valid as long as this var does.
    juce::var newJar (rebuilt);
    int refused = 0;

    for (auto& cookie : splitSetCookie (setCookieValue))
    {
        auto parts = splitKeepingEmpty (bytesOf (cookie), ';');
        for (auto& p : parts)
            p = p.trim();

        const auto& first = parts[0];
        const auto name = first.upToFirstOccurrenceOf ("=", false, false);
        // Cut at the first "=" only: "a=b=c" has the name "a" and the value "b=c".
        const auto value = first.containsChar ('=') ? first.fromFirstOccurrenceOf ("=", false, false) : juce::String();

        if (name.isEmpty())
            continue;
        if (! isCookieName (name))
        {
            // The cookie file could not hold it: what the jar keeps, the next start reads back.
            ++refused;
            continue;
        }

        const juce::Identifier id (name);
        if (value == "deleted")
        {
            // Undoes a cookie of the same name set earlier in this value; a later one can still
            // add it again.
            rebuilt->removeProperty (id);
            continue;
        }

        auto entry = rebuilt->getProperty (id);
        // A repeated name reuses its entry: the last value wins, and an "expires" seen earlier
        // stays.
        if (entry.getDynamicObject() == nullptr)
        {
            entry = juce::var (new juce::DynamicObject());
            // The var is a counted reference, so what is set on the entry below also shows in the
            // jar.
            rebuilt->setProperty (id, entry);
        }
        entry.getDynamicObject()->setProperty ("value", value);

        for (int i = 1; i < parts.size(); ++i)
            if (parts[i].upToFirstOccurrenceOf ("=", false, false) == "expires")
                entry.getDynamicObject()->setProperty ("expires", parts[i].fromFirstOccurrenceOf ("=", false, false));
    }

    auto* persistent = new juce::DynamicObject();
    juce::var persistentCopy (persistent);

    for (auto& member : rebuilt->getProperties())
    {
        if (auto* entry = member.value.getDynamicObject(); entry != nullptr && entry->hasProperty ("expires"))
        {
            // The attribute only marks the cookie as persistent up to here. The jar and the
            // persistent copy share this entry object, so removing it cleans both, and a later
            // change to one would show in the other.
            entry->removeProperty ("expires");
            persistent->setProperty (member.name, member.value);
        }
    }

    if (refused > 0)
        Logging::logMessage ("Ignored " + juce::String (refused) + " cookie(s) whose name is not a cookie name",
                             LogLevel::WARN);

    set (newJar);
    return persistentCopy;
}

bool CookieJar::isJarShape (const juce::var& candidate)
{
    auto* object = candidate.getDynamicObject();
    if (object == nullptr || candidate.isArray())
        return false;

    for (auto& member : object->getProperties())
    {
        if (! isCookieName (member.name.toString()))
            return false;

        auto* entry = member.value.getDynamicObject();
        if (entry == nullptr || member.value.isArray())
            return false;
        // A missing value passes, and header() then sends the name with an empty value.
        if (entry->hasProperty ("value") && ! entry->getProperty ("value").isString())
            return false;
    }
    return true;
}

juce::String CookieJar::header() const
{
    const juce::ScopedLock sl (lock);
    auto* object = jar.getDynamicObject();
    if (object == nullptr)
        return {};

    juce::StringArray pairs;
    for (auto& member : object->getProperties())
        pairs.add (withoutLineBreaks (member.name.toString() + "=" + member.value.getProperty ("value", {}).toString()));

    if (pairs.isEmpty())
        return {};
    return "Cookie: " + pairs.joinIntoString ("; ");
}

void CookieJar::set (const juce::var& newJar)
{
    const juce::ScopedLock sl (lock);
    jar = newJar;
}

juce::var CookieJar::get() const
{
    const juce::ScopedLock sl (lock);
    // The caller gets a reference to the same object, not a deep copy, so changing its members
    // would alter the jar outside the lock.
    return jar;
}

bool CookieJar::isVoid() const
{
    const juce::ScopedLock sl (lock);
    return jar.isVoid();
}

} // namespace Tazu
