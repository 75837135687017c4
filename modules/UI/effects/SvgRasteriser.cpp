#include "SvgRasteriser.h"

namespace Tazu
{

juce::Image rasteriseSvg (const juce::String& svgText, int width, int height)
{
    if (width <= 0 || height <= 0)
        return {};

    auto xml = juce::parseXML (svgText);
    if (xml == nullptr)
        return {};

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
