/*
 * Turns icon specs into paths fitted to an area and keeps them in a process-wide cache.
 * getIconPath looks an icon up by iconCacheKey and, on a miss, has createIconDrawable parse the
 * SVG from the spec or the embedded resources.
 */
#include "Icons.h"

#include <BinaryData.h>

namespace Tazu
{

namespace
{
    struct IconCacheEntry
    {
        juce::Rectangle<float> area;
        juce::RectanglePlacement placement;
        juce::Path path;
    };

    juce::HashMap<juce::String, IconCacheEntry>& iconCache()
    {
        static juce::HashMap<juce::String, IconCacheEntry> cache (101);
        return cache;
    }

    int buildCount = 0;

    const char* inlinePrefix = "inline:";
} // namespace

// "ellipsis-v.svg" becomes "ellipsisv_svg".
juce::String resourceNameForFile (const juce::String& fileName)
{
    return fileName.removeCharacters ("-").replaceCharacter ('.', '_');
}

// The markup is left out of the key, so each inline icon needs a key of its own: two specs sharing
// one would share a cached path.
juce::String iconCacheKey (const juce::String& iconSpec)
{
    if (iconSpec.startsWith (inlinePrefix))
        return iconSpec.upToFirstOccurrenceOf ("/", false, false);
    return iconSpec;
}

std::unique_ptr<juce::Drawable> createIconDrawable (const juce::String& iconSpec)
{
    juce::String svgText;

    if (iconSpec.startsWith (inlinePrefix))
    {
        // The first slash ends the key, so a key cannot contain one, while the markup can.
        svgText = iconSpec.fromFirstOccurrenceOf ("/", false, false);
    }
    else
    {
        int size = 0;
        const auto name = resourceNameForFile (iconSpec);
        if (const char* data = BinaryData::getNamedResource (name.toRawUTF8(), size); data != nullptr && size > 0)
            svgText = juce::String::fromUTF8 (data, size);
    }

    if (svgText.isEmpty())
        return nullptr;

    auto xml = juce::parseXML (svgText);
    if (xml == nullptr)
        return nullptr;

    return juce::Drawable::createFromSVG (*xml);
}

// The reference points into the cache. A later call for the same icon with another area or
// placement replaces the path behind it, so use or copy it before that.
const juce::Path& getIconPath (const juce::String& iconSpec, const juce::Rectangle<float>& area, juce::RectanglePlacement placement)
{
    auto& cache = iconCache();
    const auto key = iconCacheKey (iconSpec);

    if (cache.contains (key))
    {
        auto& entry = cache.getReference (key);
        // An empty path is no hit: an icon that cannot be made is tried, and counted, again at
        // each call.
        if (! entry.path.isEmpty() && entry.area == area && entry.placement == placement)
            return entry.path;
    }

    const auto drawableSpec = iconSpec.startsWith (inlinePrefix)
                                  ? iconSpec
                                  : iconSpec.fromLastOccurrenceOf ("/", false, false);

    juce::Path path;
    if (auto drawable = createIconDrawable (drawableSpec))
    {
        // The transform has to be set first, as the outline is taken with it applied.
        drawable->setTransformToFit (area, placement);
        path = drawable->getOutlineAsPath();
    }
    ++buildCount;

    auto& entry = cache.getReference (key);
    entry.area = area;
    entry.placement = placement;
    entry.path = std::move (path);
    return entry.path;
}

int getIconBuildCount()
{
    return buildCount;
}

namespace InlineIcons
{
    const juce::String& modalLogo()
    {
        // A ring broken by two rising strokes: the maker's mark in one colour.
        static const juce::String spec (
            "inline:modal-tazu-logo/"
            "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 256 256\">"
            "<path fill-rule=\"evenodd\" d=\"M128 12a116 116 0 1 0 0.01 0zM128 44a84 84 0 1 1-0.01 0z\"/>"
            "<path d=\"M72 176 L150 66 L184 66 L106 176 Z\"/>"
            "<path d=\"M136 176 L176 120 L204 120 L164 176 Z\"/>"
            "</svg>");
        return spec;
    }
} // namespace InlineIcons

} // namespace Tazu
