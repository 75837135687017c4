#pragma once

#include <juce_core/juce_core.h>

namespace Tazu
{

/** Reads the value at a JSON Pointer path (RFC 6901, "~1" for "/", "~0" for "~").
    An empty path yields the default; a path without the leading "/" yields void;
    a member or index missing on the way yields the default; a member present
    with the value null yields void. The result is a copy (nested objects and
    arrays are shared, as with every juce::var). */
juce::var getValueAtPath (const juce::var& root, juce::String path, const juce::var& defaultValue);

/** Writes the value at a JSON Pointer path, creating missing (or null) objects on
    the way. In an array, an index equal to its size (or "-") appends when it is the
    last token; no other element is ever created. Returns false, leaving the tree as
    it was, when the path cannot be followed. */
bool setValueAtPath (juce::var& root, juce::String path, const juce::var& value);

/** Escapes one member name for use as a reference token. */
juce::String escapeJsonPointerToken (const juce::String& name);

} // namespace Tazu
