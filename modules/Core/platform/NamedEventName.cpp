/*
 * Encodes an event name byte by byte from its UTF-8 form, giving an ASCII file name without path
 * separators.
 */
#include "NamedEvent.h"

#include <juce_cryptography/juce_cryptography.h>

namespace Tazu
{
juce::String NamedEvent::fileNameFor (const juce::String& name)
{
    juce::String result;
    const auto* utf8 = name.toRawUTF8();
    for (size_t i = 0; utf8[i] != 0; ++i)
    {
        const auto c = (unsigned char) utf8[i];
        // A leading dot is escaped, so "../x" becomes "%2E.%2Fx".
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_'
                           || (c == '.' && i > 0);
        if (plain)
            result << (char) c;
        else
            result << "%" << juce::String::toHexString ((int) c).paddedLeft ('0', 2).toUpperCase();
    }
    if (result.isEmpty())
        result = "%00";
    // The result has 160 + 1 + 32 = 193 characters; hashing the whole name tells apart long names
    // that start alike.
    if (result.length() > 200)
        result = result.substring (0, 160) + "-" + juce::SHA256 (name.toUTF8()).toHexString().substring (0, 32);
    return result;
}
} // namespace Tazu
