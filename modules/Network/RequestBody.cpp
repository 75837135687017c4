/*
 * Builds request bodies in two forms: URL-encoded pairs held as text, and multipart data held as
 * bytes. A MultipartForm collects its parts first; build() then joins them in the order they were
 * added, using the same boundary that getContentTypeHeader() announces.
 */
#include "RequestBody.h"

namespace Tazu
{

juce::String RequestBody::escape (const juce::String& text)
{
    static const char* const hex = "0123456789ABCDEF";
    juce::String result;
    const char* p = text.toRawUTF8();

    for (; *p != 0; ++p)
    {
        // Unsigned, so that bytes above 127 still give table indexes from 0 to 15: "é" is the
        // bytes C3 A9 and becomes "%C3%A9", a space becomes "%20".
        const auto c = (unsigned char) *p;
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
                           || c == '_' || c == '-' || c == '.' || c == '~';
        if (plain)
            result << (char) c;
        else
            result << '%' << hex[c >> 4] << hex[c & 15];
    }
    return result;
}

// The names set the count; a value missing at an index reads as empty. Names a and b with the
// single value 1 give "a=1&b".
juce::String RequestBody::formEncode (const juce::StringArray& names, const juce::StringArray& values)
{
    juce::String result;
    for (int i = 0; i < names.size(); ++i)
    {
        if (i > 0)
            result << '&';
        result << escape (names[i]);
        if (values[i].isNotEmpty())
            result << '=' << escape (values[i]);
    }
    return result;
}

MultipartForm::MultipartForm()
    : boundary ("tazu" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64())
                + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()))
{
}

void MultipartForm::addField (const juce::String& name, const juce::String& value)
{
    Part part;
    part.name = name;
    // The byte count leaves out the terminating zero, so none ends up in the body.
    part.content.append (value.toRawUTF8(), value.getNumBytesAsUTF8());
    parts.push_back (std::move (part));
}

void MultipartForm::addFile (const juce::String& name, const juce::String& fileName, const juce::String& mimeType, const juce::MemoryBlock& content)
{
    Part part;
    part.name = name;
    part.fileName = fileName;
    part.mimeType = mimeType;
    part.content = content;
    part.isFile = true;
    parts.push_back (std::move (part));
}

juce::MemoryBlock MultipartForm::build() const
{
    // Quotes and line breaks cannot be escaped inside a disposition header.
    auto clean = [] (const juce::String& s)
    { return s.removeCharacters ("\"\r\n"); };

    juce::MemoryOutputStream out;
    for (auto& part : parts)
    {
        out << "--" << boundary << "\r\nContent-Disposition: form-data; name=\"" << clean (part.name) << "\"";
        if (part.isFile)
        {
            out << "; filename=\"" << clean (part.fileName) << "\"\r\n";
            if (part.mimeType.isNotEmpty())
                out << "Content-Type: " << clean (part.mimeType) << "\r\n";
        }
        else
        {
            out << "\r\n";
        }
        // The empty line ends the part's headers; the content follows byte for byte.
        out << "\r\n";
        out.write (part.content.getData(), part.content.getSize());
        out << "\r\n";
    }
    // The two extra hyphens mark the end of the whole body; a form without parts consists of this
    // line alone.
    out << "--" << boundary << "--\r\n";
    return out.getMemoryBlock();
}

juce::String MultipartForm::getContentTypeHeader() const
{
    return "Content-Type: multipart/form-data; boundary=" + boundary;
}

} // namespace Tazu
