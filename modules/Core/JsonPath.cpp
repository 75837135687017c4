/*
 * Follows a JSON Pointer path through a juce::var tree by recursion, either to read a value or to
 * write one. Each call splits off one token, steps into the object member or array element it
 * names and passes the remaining path to itself, until nothing remains. The helpers keep token
 * unescaping, array indices and the empty member name the same for reading and writing.
 */
#include "JsonPath.h"

namespace Tazu
{

namespace
{
    struct Split
    {
        juce::String token, rest;
    };

    /** Splits "/token/rest..." into the unescaped first token and the rest (from the next "/"). */
    Split splitPath (const juce::String& path)
    {
        const auto body = path.substring (1);
        const auto slash = body.indexOfChar ('/');
        Split split;
        split.token = slash < 0 ? body : body.substring (0, slash);
        // The rest keeps its leading "/", which the recursive call requires: "/formats/vst3" gives
        // "formats" and "/vst3".
        split.rest = slash < 0 ? juce::String() : body.substring (slash);
        // The order matters: "~01" stands for "~1", and replacing "~0" first would turn it into
        // "/".
        split.token = split.token.replace ("~1", "/").replace ("~0", "~");
        return split;
    }

    // Negative, so inRange rejects it, and it can never equal an array's size and append.
    constexpr juce::int64 invalidIndex = -2;

    /** The array index of a token: "-" is the size, "0" is 0, other tokens starting with
    "0" are invalid, anything else is its leading signed decimal integer. */
    juce::int64 indexOf (const juce::String& token, int size)
    {
        if (token == "-")
            return size;
        if (token == "0")
            return 0;
        if (token.startsWithChar ('0'))
            return invalidIndex;
        return token.getLargeIntValue();
    }

    bool inRange (juce::int64 index, int size)
    {
        return index >= 0 && index < size;
    }

    /** The member name of a token; the empty name is the null identifier. */
    juce::Identifier memberName (const juce::String& token)
    {
        return token.isEmpty() ? juce::Identifier() : juce::Identifier (token);
    }
} // namespace

juce::var getValueAtPath (const juce::var& root, juce::String path, const juce::var& defaultValue)
{
    if (path.isEmpty())
        return defaultValue;
    if (! path.startsWithChar ('/'))
        return {};

    const auto [token, rest] = splitPath (path);

    if (auto* object = root.getDynamicObject(); object != nullptr && ! root.isArray())
    {
        const auto name = memberName (token);
        auto& properties = object->getProperties();
        if (rest.isEmpty())
            return properties.contains (name) ? properties[name] : defaultValue;
        // A missing member gives void here, and the next call then ends at the default.
        return getValueAtPath (properties[name], rest, defaultValue);
    }

    if (auto* array = root.getArray())
    {
        const auto index = indexOf (token, array->size());
        if (rest.isEmpty())
            return inRange (index, array->size()) ? array->getReference ((int) index) : defaultValue;
        return getValueAtPath (inRange (index, array->size()) ? array->getReference ((int) index) : juce::var(),
                               rest,
                               defaultValue);
    }

    return defaultValue;
}

bool setValueAtPath (juce::var& root, juce::String path, const juce::var& value)
{
    if (path.isEmpty() || ! path.startsWithChar ('/'))
        return false;

    const auto [token, rest] = splitPath (path);

    if (auto* object = root.getDynamicObject(); object != nullptr && ! root.isArray())
    {
        const auto name = memberName (token);
        if (rest.isEmpty())
        {
            object->setProperty (name, value);
            return true;
        }

        auto child = object->getProperty (name);
        if (child.isVoid())
        {
            // The new branch is filled before it is attached, so a failure leaves the tree
            // unchanged.
            juce::var created (new juce::DynamicObject());
            if (! setValueAtPath (created, rest, value))
                return false;
            object->setProperty (name, created);
            return true;
        }
        // The copy in child shares its object or array with the tree, so writing through it
        // changes the tree.
        return setValueAtPath (child, rest, value);
    }

    if (auto* array = root.getArray())
    {
        const auto size = array->size();
        const auto index = indexOf (token, size);
        if (rest.isEmpty())
        {
            // With three elements, "/2" replaces the last, "/3" and "/-" append, and "/4" fails.
            if (inRange (index, size))
                array->set ((int) index, value);
            else if (index == size)
                array->add (value);
            else
                return false;
            return true;
        }
        if (! inRange (index, size))
            return false;
        return setValueAtPath (array->getReference ((int) index), rest, value);
    }

    return false;
}

juce::String escapeJsonPointerToken (const juce::String& name)
{
    // Escaping "~" first keeps "a/b" as "a~1b"; the other order would give "a~01b".
    return name.replace ("~", "~0").replace ("/", "~1");
}

} // namespace Tazu
