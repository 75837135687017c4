#include "SvgSafety.h"

#include "ImageLimits.h"
#include "SvgExtent.h"
#include "WebpImage.h"

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <functional>
#include <unordered_map>
#include <vector>

namespace Tazu
{

namespace
{
    struct Refused
    {
        juce::String reason;
    };

    juce::String tagOf (const juce::XmlElement& e)
    {
        return e.getTagNameWithoutNamespace();
    }

    bool isShape (const juce::XmlElement& e)
    {
        static const juce::StringArray shapes { "path", "rect", "circle", "ellipse", "line", "polyline", "polygon" };
        return shapes.contains (tagOf (e));
    }

    /** Visits every element below root (not root itself, no text) in document order with
        its depth (1 for root's children). Iterative: the tree may be deep. */
    void forEachBelow (juce::XmlElement& root, const std::function<void (juce::XmlElement&, int)>& visit)
    {
        std::vector<juce::XmlElement*> nextAtLevel;
        for (auto* e = root.getFirstChildElement(); e != nullptr || ! nextAtLevel.empty();)
        {
            if (e == nullptr)
            {
                e = nextAtLevel.back();
                nextAtLevel.pop_back();
                continue;
            }
            if (! e->isTextElement())
                visit (*e, (int) nextAtLevel.size() + 1);
            if (auto* child = e->getFirstChildElement())
            {
                nextAtLevel.push_back (e->getNextElement());
                e = child;
            }
            else
            {
                e = e->getNextElement();
            }
        }
    }

    /** Elements by id as JUCE's SVG parser finds them: the first one in document order
        below the root that is not a "defs" element. */
    class IdIndex
    {
    public:
        explicit IdIndex (juce::XmlElement& root)
        {
            forEachBelow (root, [this] (juce::XmlElement& e, int)
                          {
                              if (e.hasAttribute ("id") && ! e.hasTagName ("defs"))
                                  byId.emplace (e.getStringAttribute ("id"), &e); });
        }

        juce::XmlElement* find (const juce::String& id) const
        {
            const auto it = byId.find (id);
            return it == byId.end() ? nullptr : it->second;
        }

    private:
        std::unordered_map<juce::String, juce::XmlElement*> byId;
    };

    /** The element a "use" draws in the end, following "use" after "use" as the parser
        does; null when the link leads nowhere. Counts the links followed. */
    juce::XmlElement* resolveUse (const juce::XmlElement& use, const IdIndex& index, int& links)
    {
        links = 0;
        for (const auto* current = &use;;)
        {
            const auto link = current->getStringAttribute ("xlink:href");
            auto* target = link.startsWithChar ('#') ? index.find (link.substring (1)) : nullptr;
            if (target == nullptr)
                return nullptr;
            if (++links > SvgSafety::maxReferenceChain)
                throw Refused { "a loop or a long chain of references" };
            if (tagOf (*target) != "use")
                return target;
            current = target;
        }
    }

    std::vector<juce::XmlElement*> elementsWhere (juce::XmlElement& root, const std::function<bool (const juce::XmlElement&)>& test)
    {
        std::vector<juce::XmlElement*> found;
        forEachBelow (root, [&] (juce::XmlElement& e, int)
                      {
                          if (test (e))
                              found.push_back (&e); });
        return found;
    }

    std::vector<juce::XmlElement*> childElements (juce::XmlElement& parent)
    {
        std::vector<juce::XmlElement*> children;
        for (auto* c = parent.getFirstChildElement(); c != nullptr; c = c->getNextElement())
            if (! c->isTextElement())
                children.push_back (c);
        return children;
    }

    //==============================================================================
    /** The embedded picture of a data link decoded by loadImage and written again as a
        clean PNG data link; empty when the data does not decode. JUCE's own decoding of
        a damaged picture crashes the process, so it only ever sees the clean copy. */
    juce::String cleanPictureLink (const juce::String& link, juce::uint64& pixels)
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
        pixels = (juce::uint64) picture.getWidth() * (juce::uint64) picture.getHeight();
        return "data:image/png;base64," + juce::Base64::toBase64 (png.getData(), png.getDataSize());
    }

    /** A side of a picture as the parser takes it from its attributes (a missing one keeps
        the picture's own); 0 when it is not a usable size. */
    double pictureSide (const juce::XmlElement& image, const char* name)
    {
        if (! image.hasAttribute (name))
            return -1.0;
        const auto value = image.getStringAttribute (name).getDoubleValue();
        return value >= 1.0 && value <= SvgSafety::maxPictureSide ? std::floor (value) : 0.0;
    }

    /** Drops picture elements that would read local files (an SVG may come from the
        network), whose embedded data does not decode or whose size attributes are not
        usable; the others get a clean copy. Returns the pixels each picture costs the
        parser when it is drawn (decoded and scaled). */
    std::unordered_map<const juce::XmlElement*, juce::uint64> cleanPictures (juce::XmlElement& root)
    {
        std::unordered_map<const juce::XmlElement*, juce::uint64> cost;
        juce::uint64 decoded = 0;
        const auto images = elementsWhere (root, [] (const juce::XmlElement& e)
                                           { return tagOf (e) == "image"; });
        if ((int) images.size() > SvgSafety::maxPictures)
            throw Refused { "more than " + juce::String (SvgSafety::maxPictures) + " pictures" };
        for (auto* image : images)
        {
            juce::uint64 pixels = 0;
            const auto clean = cleanPictureLink (image->getStringAttribute ("xlink:href").trim(), pixels);
            decoded += pixels;
            if (decoded > maxImagePixels)
                throw Refused { "embedded pictures over the pixel budget" };

            const auto width = pictureSide (*image, "width"), height = pictureSide (*image, "height");
            auto* parent = root.findParentElementOf (image);
            if (clean.isEmpty() || width == 0.0 || height == 0.0 || parent == nullptr)
            {
                // The image is a leaf: nothing else collected lies inside it.
                if (parent != nullptr)
                    parent->removeChildElement (image, true);
                continue;
            }
            image->setAttribute ("xlink:href", clean);
            cost[image] = pixels + (juce::uint64) (width > 0 ? width : 1) * (juce::uint64) (height > 0 ? height : 1);
        }
        return cost;
    }

    /** JUCE's path parser steps past the end of path data that ends in an "H" or a "V"
        without its number (and reads on through whatever memory follows). Such a command
        draws nothing, so it is cut off, with the white space and commas around it. */
    void trimPathData (juce::XmlElement& root)
    {
        auto trim = [] (juce::XmlElement& e)
        {
            if (! e.hasAttribute ("d"))
                return;
            const auto original = e.getStringAttribute ("d");
            auto d = original;
            for (;;)
            {
                d = d.trimEnd();
                if (d.endsWithChar (','))
                    d = d.dropLastCharacters (1);
                else if (d.isNotEmpty() && juce::String ("HhVv").containsChar (d.getLastCharacter()))
                    d = d.dropLastCharacters (1);
                else
                    break;
            }
            if (d != original)
                e.setAttribute ("d", d);
        };
        trim (root);
        forEachBelow (root, [&] (juce::XmlElement& e, int)
                      { trim (e); });
    }

    /** The parser draws a clip path's content once for every element that the clip path
        applies to, and clips that content again when it holds groups: only shapes, and
        "use" elements that end at a shape, stay in a clip path. */
    void pruneClipPaths (juce::XmlElement& root)
    {
        auto clipPaths = elementsWhere (root, [] (const juce::XmlElement& e)
                                        { return e.hasTagNameIgnoringNamespace ("clipPath"); });
        // Inner ones first: pruning an outer one may delete them.
        for (auto it = clipPaths.rbegin(); it != clipPaths.rend(); ++it)
        {
            if ((int) childElements (**it).size() > SvgSafety::maxClipPathElements)
                throw Refused { "a clip path of more than " + juce::String (SvgSafety::maxClipPathElements) + " elements" };
            for (auto* child : childElements (**it))
                if (! isShape (*child) && tagOf (*child) != "use")
                    (*it)->removeChildElement (child, true);
        }

        const IdIndex index (root);
        for (auto* clip : elementsWhere (root, [] (const juce::XmlElement& e)
                                         { return e.hasTagNameIgnoringNamespace ("clipPath"); }))
            for (auto* child : childElements (*clip))
            {
                int links = 0;
                auto* target = tagOf (*child) == "use" ? resolveUse (*child, index, links) : child;
                if (target == nullptr || ! isShape (*target))
                    clip->removeChildElement (child, true);
            }
    }

    //==============================================================================
    /** An upper bound of the parser's work on the tree, in elements visited: every style
        lookup walks the ancestors (their attributes, their style attribute's text and, for
        a class, the style sheet), every reference walks the tree, and a clip path's content
        is drawn again for each element. Scanning text costs far less than a visit: 32
        bytes count as one. */
    double parserWork (juce::XmlElement& root, const IdIndex& index, const std::unordered_map<const juce::XmlElement*, juce::uint64>& pictureCost, juce::uint64& pixels)
    {
        constexpr double styleLookups = 30, referenceLookups = 6, bytesPerVisit = 32;

        double elements = 1, styleSheet = 0, bytes = 0;
        bool urls = false;
        auto scanAttributes = [&] (const juce::XmlElement& e)
        {
            for (int i = 0; i < e.getNumAttributes(); ++i)
            {
                const auto& value = e.getAttributeValue (i);
                bytes += (double) value.getNumBytesAsUTF8();
                urls = urls || value.containsIgnoreCase ("url");
            }
        };
        scanAttributes (root);
        forEachBelow (root, [&] (juce::XmlElement& e, int)
                      {
                          ++elements;
                          scanAttributes (e);
                          if (tagOf (e) == "style")
                          {
                              const auto sheet = e.getAllSubText();
                              styleSheet += (double) sheet.getNumBytesAsUTF8();
                              urls = urls || sheet.containsIgnoreCase ("url");
                          } });
        styleSheet *= 2; // a sheet inside "defs" is read twice

        // One style lookup of an element, along its ancestors.
        auto ownLookup = [&] (const juce::XmlElement& e)
        {
            const auto scanned = (double) e.getStringAttribute ("style").getNumBytesAsUTF8() + (e.hasAttribute ("class") ? styleSheet : 0);
            return 1.0 + e.getNumAttributes() + scanned / bytesPerVisit;
        };
        std::vector<double> ancestors { ownLookup (root) };
        std::unordered_map<const juce::XmlElement*, double> lookupCost;
        double work = bytes / bytesPerVisit;
        forEachBelow (root, [&] (juce::XmlElement& e, int depth)
                      {
                          ancestors.resize ((size_t) depth);
                          ancestors.push_back (ancestors.back() + ownLookup (e));
                          lookupCost[&e] = styleLookups * ancestors.back();
                          work += lookupCost[&e];
                          if (urls)
                              work += referenceLookups * elements; });

        // "use": three walks along the chain (as a path, a text and a picture).
        for (auto* use : elementsWhere (root, [] (const juce::XmlElement& e)
                                        { return tagOf (e) == "use"; }))
        {
            int links = 0;
            const auto* target = resolveUse (*use, index, links);
            work += 3.0 * (links + 1) * elements;
            if (target != nullptr)
            {
                const auto picture = pictureCost.find (target);
                if (picture != pictureCost.end())
                    pixels += picture->second;
            }
        }

        double largestClip = 0;
        for (auto* clip : elementsWhere (root, [] (const juce::XmlElement& e)
                                         { return e.hasTagNameIgnoringNamespace ("clipPath"); }))
        {
            double clipWork = 0;
            for (auto* child : childElements (*clip))
                clipWork += lookupCost[child] + (urls ? referenceLookups * elements : 0) + 3.0 * (SvgSafety::maxReferenceChain + 1) * elements;
            largestClip = std::max (largestClip, clipWork);
        }
        return work + elements * largestClip;
    }
} // namespace

juce::String SvgSafety::prepare (juce::XmlElement& svg)
{
    if (const auto numbers = SvgExtent::checkNumbers (svg); numbers.isNotEmpty())
        return numbers;
    try
    {
        trimPathData (svg);
        pruneClipPaths (svg);
        const auto pictureCost = cleanPictures (svg);

        // After the pruning: every reference must end, clip paths still hold shapes only.
        const IdIndex index (svg);
        for (auto* clip : elementsWhere (svg, [] (const juce::XmlElement& e)
                                         { return e.hasTagNameIgnoringNamespace ("clipPath"); }))
            for (auto* child : childElements (*clip))
            {
                int links = 0;
                auto* target = tagOf (*child) == "use" ? resolveUse (*child, index, links) : child;
                if (target == nullptr || ! isShape (*target))
                    return "a clip path whose content is not a shape";
            }

        if (const auto reach = SvgExtent::check (svg); reach.isNotEmpty())
            return reach;

        juce::uint64 pixels = 0;
        for (const auto& picture : pictureCost)
            pixels += picture.second;
        const auto work = parserWork (svg, index, pictureCost, pixels);
        if (pixels > 2 * maxImagePixels)
            return "pictures over the pixel budget";
        if (work > maxParserWork)
            return "more work for the parser than allowed (" + juce::String (work, 0) + " units)";
    }
    catch (const Refused& refused)
    {
        return refused.reason;
    }
    return {};
}

} // namespace Tazu
