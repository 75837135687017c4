#include "SvgRasteriser.h"

#include "WebpImage.h"

#include <cstring>
#include <optional>

namespace Tazu
{

namespace
{
    /** Whether the elements of an XML text nest at most maxDepth deep. JUCE's XML and
        SVG parsers recurse once per level and run out of stack on a text nested some
        ten thousand levels deep; an SVG may come from the network. */
    bool nestsAtMost (const juce::String& text, int maxDepth)
    {
        int depth = 0;
        for (auto p = text.getCharPointer(); ! p.isEmpty();)
        {
            if (*p != '<')
            {
                ++p;
                continue;
            }
            ++p;
            const auto first = *p;
            if (first == '!' || first == '?')
            {
                // Comment, CDATA, declaration or processing instruction: up to its end.
                const auto* end = first == '?' ? "?>" : (p.compareUpTo (juce::CharPointer_ASCII ("!--"), 3) == 0 ? "-->" : (p.compareUpTo (juce::CharPointer_ASCII ("![CDATA["), 8) == 0 ? "]]>" : ">"));
                const auto at = p.indexOf (juce::CharPointer_ASCII (end));
                if (at < 0)
                    return true; // the parser refuses it
                p += at + (int) std::strlen (end);
                continue;
            }
            const bool closing = first == '/';
            juce::juce_wchar quote = 0, previous = 0;
            while (! p.isEmpty())
            {
                const auto c = *p;
                ++p;
                if (quote != 0)
                {
                    if (c == quote)
                        quote = 0;
                }
                else if (c == '"' || c == '\'')
                {
                    quote = c;
                }
                else if (c == '>')
                {
                    if (closing)
                        --depth;
                    else if (previous != '/' && ++depth > maxDepth)
                        return false;
                    break;
                }
                previous = c;
            }
        }
        return true;
    }

    /** The embedded picture of a data link decoded by loadImage and written again as a
        clean PNG data link; empty when the data does not decode. JUCE's own decoding of
        a damaged picture crashes the process, so it only ever sees the clean copy. */
    juce::String cleanPictureLink (const juce::String& link)
    {
        const auto comma = link.indexOfChar (',');
        if (! link.startsWith ("data:") || comma < 0 || ! link.substring (0, comma).containsIgnoreCase (";base64"))
            return {};

        juce::MemoryOutputStream bytes;
        if (! juce::Base64::convertFromBase64 (bytes, link.substring (comma + 1).removeCharacters ("\t\n\r ")))
            return {};

        const auto picture = loadImage (bytes.getData(), bytes.getDataSize());
        juce::MemoryOutputStream png;
        if (! picture.isValid() || ! juce::PNGImageFormat().writeImageToStream (picture, png))
            return {};
        return "data:image/png;base64," + juce::Base64::toBase64 (png.getData(), png.getDataSize());
    }

    /** Drops picture elements that would read local files (an SVG may come from the
        network) or whose embedded data does not decode; the others get a clean copy. */
    void cleanPictures (juce::XmlElement& element)
    {
        for (auto* child = element.getFirstChildElement(); child != nullptr;)
        {
            auto* next = child->getNextElement();
            if (child->getTagNameWithoutNamespace() == "image")
            {
                const auto clean = cleanPictureLink (child->getStringAttribute ("xlink:href").trim());
                if (clean.isEmpty())
                    element.removeChildElement (child, true);
                else
                    child->setAttribute ("xlink:href", clean);
            }
            else
            {
                cleanPictures (*child);
            }
            child = next;
        }
    }
} // namespace

juce::Image rasteriseSvg (const juce::String& svgText, int width, int height)
{
    return rasteriseSvg (svgText, width, height, nullptr);
}

juce::Image rasteriseSvg (const juce::String& svgText, int width, int height, juce::ThreadPoolJob* job)
{
    if (width <= 0 || height <= 0)
        return {};

    if (! nestsAtMost (svgText, 256))
        return {};

    auto xml = juce::parseXML (svgText);
    if (xml == nullptr)
        return {};
    cleanPictures (*xml);

    // A pool job's exit signal does not reach its thread, so a job waits on its own.
    std::optional<juce::MessageManagerLock> lock;
    if (job != nullptr)
        lock.emplace (job);
    else
        lock.emplace (juce::Thread::getCurrentThread());
    if (! lock->lockWasGained())
        return {};

    auto drawable = juce::Drawable::createFromSVG (*xml);
    if (drawable == nullptr)
        return {};

    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    drawable->drawWithin (g, juce::Rectangle<float> ((float) width, (float) height), juce::RectanglePlacement::centred, 1.0f);
    return image;
}

std::unique_ptr<juce::Drawable> parseSvg (const juce::String& svgText)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (! nestsAtMost (svgText, 256))
        return {};
    auto xml = juce::parseXML (svgText);
    if (xml == nullptr)
        return {};
    cleanPictures (*xml);
    return juce::Drawable::createFromSVG (*xml);
}

} // namespace Tazu
