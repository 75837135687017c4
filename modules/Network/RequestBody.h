#pragma once

#include <juce_core/juce_core.h>

namespace Tazu
{

/** Request bodies built the way the service reads them (JUCE keeps its own builder
    private). Plain functions and values; any thread. */
struct RequestBody
{
    /** UTF-8 bytes; ASCII letters, digits and "_-.~" stay, every other byte becomes
        "%" and two upper-case hex digits. */
    static juce::String escape (const juce::String& text);

    /** name=value pairs joined by "&" ("=value" left out when the value is empty). */
    static juce::String formEncode (const juce::StringArray& names, const juce::StringArray& values);
};

/** A multipart/form-data body: text fields, then attached files. */
class MultipartForm
{
public:
    MultipartForm();

    void addField (const juce::String& name, const juce::String& value);
    void addFile (const juce::String& name, const juce::String& fileName, const juce::String& mimeType, const juce::MemoryBlock& content);

    juce::MemoryBlock build() const;

    /** "Content-Type: multipart/form-data; boundary=..." without a line end. */
    juce::String getContentTypeHeader() const;

private:
    struct Part
    {
        juce::String name, fileName, mimeType;
        juce::MemoryBlock content;
        bool isFile = false;
    };

    juce::String boundary;
    std::vector<Part> parts;
};

} // namespace Tazu
