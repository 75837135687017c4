#include "CookieJar.h"

namespace Tazu
{

namespace
{
    juce::StringArray splitKeepingEmpty (const juce::String& text, juce::juce_wchar separator)
    {
        juce::StringArray parts;
        int start = 0;
        for (;;)
        {
            const auto next = text.indexOfChar (start, separator);
            if (next < 0)
            {
                parts.add (text.substring (start));
                return parts;
            }
            parts.add (text.substring (start, next));
            start = next + 1;
        }
    }

    juce::String withoutLineBreaks (const juce::String& s) { return s.removeCharacters ("\r\n"); }
} // namespace

juce::StringArray CookieJar::splitSetCookie (const juce::String& value)
{
    juce::StringArray cookies;
    const auto length = value.length();
    int start = 0;

    for (int i = 0; i < length; ++i)
    {
        if (value[i] != ',')
            continue;

        int next = i + 1;
        while (next < length && value[next] == ' ')
            ++next;
        if (next >= length)
            continue;

        int k = next;
        while (k < length && value[k] != '=' && value[k] != ',' && value[k] != ';')
            ++k;

        if (k < length && value[k] == '=')
        {
            cookies.add (value.substring (start, i));
            start = next;
            i = next - 1;
        }
    }
    cookies.add (value.substring (start));
    return cookies;
}

juce::var CookieJar::rebuild (const juce::String& setCookieValue)
{
    auto* rebuilt = new juce::DynamicObject();
    juce::var newJar (rebuilt);

    for (auto& cookie : splitSetCookie (setCookieValue))
    {
        auto parts = splitKeepingEmpty (cookie, ';');
        for (auto& p : parts)
            p = p.trim();

        const auto& first = parts[0];
        const auto name = first.upToFirstOccurrenceOf ("=", false, false);
        const auto value = first.containsChar ('=') ? first.fromFirstOccurrenceOf ("=", false, false) : juce::String();

        if (name.isEmpty())
            continue;

        const juce::Identifier id (name);
        if (value == "deleted")
        {
            rebuilt->removeProperty (id);
            continue;
        }

        auto entry = rebuilt->getProperty (id);
        if (entry.getDynamicObject() == nullptr)
        {
            entry = juce::var (new juce::DynamicObject());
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
            entry->removeProperty ("expires");
            persistent->setProperty (member.name, member.value);
        }
    }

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
        const auto name = member.name.toString();
        if (name.isEmpty())
            return false;
        for (auto c : name)
            if (c <= ' ' || c == 127 || c == '=' || c == ';' || c == ',')
                return false;

        auto* entry = member.value.getDynamicObject();
        if (entry == nullptr || member.value.isArray())
            return false;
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
    return jar;
}

bool CookieJar::isVoid() const
{
    const juce::ScopedLock sl (lock);
    return jar.isVoid();
}

} // namespace Tazu
