#pragma once

#include <juce_core/juce_core.h>

namespace Tazu
{

/** Removes "//" line comments and block comments from JSON text, leaving string
    contents alone (an escaped quote does not end a string). A line comment keeps its
    closing line feed; nothing else takes a comment's place. A comment or string left
    open runs to the end of the text. */
juce::String stripJsonComments (const juce::String& text);

} // namespace Tazu
