#include "SvgRasteriser.h"

#include "WebpImage.h"

namespace Tazu
{

namespace
{
    /** Whether an embedded picture decodes cleanly: JUCE's own decoding of a damaged
        one crashes the process. */
    bool embeddedPictureDecodes (const juce::String& link)
    {
        const auto comma = link.indexOfChar (',');
        if (comma < 0 || ! link.substring (0, comma).containsIgnoreCase (";base64"))
            return false;

        juce::MemoryOutputStream bytes;
        if (! juce::Base64::convertFromBase64 (bytes, link.substring (comma + 1).removeCharacters ("\t\n\r ")))
            return false;
        return loadImage (bytes.getData(), bytes.getDataSize()).isValid();
    }

    /** Drops picture elements that would read local files (an SVG may come from the
        network) or whose embedded data is damaged. */
    void removeUnsafePictures (juce::XmlElement& element)
    {
        for (auto* child = element.getFirstChildElement(); child != nullptr;)
        {
            auto* next = child->getNextElement();
            if (child->getTagNameWithoutNamespace() == "image")
            {
                const auto link = child->getStringAttribute ("xlink:href").trim();
                if (! (link.startsWith ("data:") && embeddedPictureDecodes (link)))
                    element.removeChildElement (child, true);
            }
            else
            {
                removeUnsafePictures (*child);
            }
            child = next;
        }
    }
} // namespace

juce::Image rasteriseSvg (const juce::String& svgText, int width, int height)
{
    if (width <= 0 || height <= 0)
        return {};

    auto xml = juce::parseXML (svgText);
    if (xml == nullptr)
        return {};
    removeUnsafePictures (*xml);

    const juce::MessageManagerLock lock (juce::Thread::getCurrentThread());
    if (! lock.lockWasGained())
        return {};

    auto drawable = juce::Drawable::createFromSVG (*xml);
    if (drawable == nullptr)
        return {};

    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    drawable->drawWithin (g, juce::Rectangle<float> ((float) width, (float) height), juce::RectanglePlacement::centred, 1.0f);
    return image;
}

} // namespace Tazu
