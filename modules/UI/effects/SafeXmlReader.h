#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace Tazu
{

/** A strict reader for XML that comes from outside (SVG logos and artwork). It builds the
    element tree itself, so JUCE's XML reader (which loops for ever on some inputs and
    recurses once per level) never sees outside text.

    It reads well-formed XML 1.0 in UTF-8 without a document type's internal subset:
    elements, attributes, character data, CDATA sections, comments, the five predefined
    entities and character references. Processing instructions are skipped. It refuses,
    with a reason, anything else: invalid UTF-8 or characters XML does not allow (NUL
    among them), unknown entities, names outside ASCII, end tags that do not match their
    start tags, duplicate attributes, and input over the limits. Text that is white space
    only is dropped, as JUCE's reader does. Any thread. */
struct SafeXmlReader
{
    struct Limits
    {
        size_t maxBytes = 16 * 1024 * 1024;
        int maxDepth = 256; // the document element is at depth 1
        int maxElements = 200000;
        int maxAttributesPerElement = 64;
    };

    struct Result
    {
        std::unique_ptr<juce::XmlElement> document; // null when refused
        juce::String error; // why it was refused (plain text, no input)
        int elements = 0; // elements read
    };

    static Result read (const void* data, size_t size, const Limits& limits);
    static Result read (const void* data, size_t size) { return read (data, size, Limits()); }
};

} // namespace Tazu
