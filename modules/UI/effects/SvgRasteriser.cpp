#include "SvgRasteriser.h"

#include "SafeXmlReader.h"
#include "SvgSafety.h"

#include <Logging.h>

#include <optional>

namespace Tazu
{

namespace
{
    /** The element tree of an SVG text, checked and prepared for JUCE's SVG parser; null
        (and a log line) when it is refused. */
    std::unique_ptr<juce::XmlElement> readSafely (const void* data, size_t size)
    {
        auto read = SafeXmlReader::read (data, size);
        auto reason = read.error;
        if (read.document != nullptr && ! read.document->hasTagNameIgnoringNamespace ("svg"))
            reason = "not an SVG document";
        if (reason.isEmpty() && read.document != nullptr)
            reason = SvgSafety::prepare (*read.document);
        if (reason.isEmpty())
            return std::move (read.document);

        Logging::logMessage ("SVG refused (" + juce::String ((juce::int64) size) + " bytes): " + reason, WARN);
        return {};
    }

    juce::MemoryBlock bytesOf (const juce::String& text)
    {
        return juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8());
    }
} // namespace

juce::Image rasteriseSvg (const juce::String& svgText, int width, int height)
{
    return rasteriseSvg (bytesOf (svgText), width, height, nullptr);
}

juce::Image rasteriseSvg (const juce::String& svgText, int width, int height, juce::ThreadPoolJob* job)
{
    return rasteriseSvg (bytesOf (svgText), width, height, job);
}

juce::Image rasteriseSvg (const juce::MemoryBlock& svgBytes, int width, int height, juce::ThreadPoolJob* job)
{
    if (width <= 0 || height <= 0)
        return {};

    auto xml = readSafely (svgBytes.getData(), svgBytes.getSize());
    if (xml == nullptr)
        return {};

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
    return parseSvg (bytesOf (svgText));
}

std::unique_ptr<juce::Drawable> parseSvg (const juce::MemoryBlock& svgBytes)
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto xml = readSafely (svgBytes.getData(), svgBytes.getSize());
    return xml == nullptr ? nullptr : juce::Drawable::createFromSVG (*xml);
}

} // namespace Tazu
