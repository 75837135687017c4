#include "SvgExtent.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace Tazu
{

namespace
{
    /** Every number in a text, as SVG's number syntax reads them ("1.5.5" is 1.5 and .5),
        with the command letter of path data before it. Not finite: infinity. */
    void forEachNumber (const juce::String& text, const std::function<void (double, char)>& use)
    {
        const auto* p = text.toRawUTF8();
        char command = 0;
        while (*p != 0)
        {
            const char c = *p;
            const bool startsNumber = (c >= '0' && c <= '9') || (c == '.' && p[1] >= '0' && p[1] <= '9')
                                      || ((c == '-' || c == '+') && ((p[1] >= '0' && p[1] <= '9') || (p[1] == '.' && p[2] >= '0' && p[2] <= '9')));
            if (! startsNumber)
            {
                if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
                    command = (c == 'e' || c == 'E') ? command : c;
                ++p;
                continue;
            }
            // Read here rather than with strtod, whose decimal point follows the locale.
            const bool negative = *p == '-';
            if (*p == '-' || *p == '+')
                ++p;
            double mantissa = 0;
            int exponent = 0;
            for (; *p >= '0' && *p <= '9'; ++p)
                mantissa = mantissa * 10 + (*p - '0');
            if (*p == '.')
                for (++p; *p >= '0' && *p <= '9'; ++p)
                    mantissa = mantissa * 10 + (*p - '0'), --exponent;
            if ((*p == 'e' || *p == 'E') && ((p[1] >= '0' && p[1] <= '9') || ((p[1] == '-' || p[1] == '+') && p[2] >= '0' && p[2] <= '9')))
            {
                const bool negativeExponent = p[1] == '-';
                p += (p[1] == '-' || p[1] == '+') ? 2 : 1;
                int written = 0;
                for (; *p >= '0' && *p <= '9'; ++p)
                    written = std::min (written * 10 + (*p - '0'), 100000);
                exponent += negativeExponent ? -written : written;
            }
            const auto value = mantissa == 0 ? 0.0 : mantissa * std::pow (10.0, (double) exponent);
            use (std::isfinite (value) ? (negative ? -value : value) : HUGE_VAL, command);
        }
    }

    /** A length as JUCE's SVG parser reads it: its leading number (not finite: 0) in the
        unit of its last two characters. A percentage is taken of the largest view box. */
    double coordLength (const juce::String& s)
    {
        auto n = (double) s.getFloatValue();
        if (! std::isfinite (n))
            n = 0;
        const auto len = s.length();
        if (len > 2)
        {
            const auto n1 = s[len - 2], n2 = s[len - 1];
            if (n1 == 'i' && n2 == 'n')
                n *= 96.0;
            else if (n1 == 'm' && n2 == 'm')
                n *= 96.0 / 25.4;
            else if (n1 == 'c' && n2 == 'm')
                n *= 96.0 / 2.54;
            else if (n1 == 'p' && n2 == 'c')
                n *= 15.0;
            else if (n2 == '%')
                n *= 0.01 * SvgExtent::maxCoordinate;
        }
        return n;
    }

    /** The view box's numbers as JUCE's SVG parser reads them, at most four: a number may
        carry letters as its unit, and a sign alone ("-M") is a number. */
    std::vector<double> viewBoxOf (const juce::String& text)
    {
        auto isStart = [] (juce::juce_wchar c)
        { return juce::CharacterFunctions::isDigit (c) || c == '-' || c == '+'; };
        std::vector<double> numbers;
        auto s = text.getCharPointer();
        while (numbers.size() < 4)
        {
            while (s.isWhitespace() || *s == ',')
                ++s;
            const auto start = s;
            if (isStart (*s))
                ++s;
            while (s.isDigit())
                ++s;
            if (*s == '.')
                for (++s; s.isDigit();)
                    ++s;
            if ((*s == 'e' || *s == 'E') && isStart (s[1]))
                for (s += 2; s.isDigit();)
                    ++s;
            while (s.isLetter())
                ++s;
            if (s == start)
                break;
            numbers.push_back (coordLength (juce::String (start, s)));
        }
        return numbers;
    }

    /** Whether a text holds a number whose exponent has more than nine digits (leading
        zeros aside): JUCE's number reading gathers the exponent in an int, which
        overflows there. */
    bool hasOverlongExponent (const juce::String& text)
    {
        const auto* start = text.toRawUTF8();
        for (const auto* p = start; *p != 0; ++p)
        {
            if ((*p != 'e' && *p != 'E') || p == start || ! ((p[-1] >= '0' && p[-1] <= '9') || p[-1] == '.'))
                continue;
            auto* q = p + 1;
            if (*q == '+' || *q == '-')
                ++q;
            while (*q == '0')
                ++q;
            int digits = 0;
            for (; *q >= '0' && *q <= '9'; ++q)
                ++digits;
            if (digits > 9)
                return true;
        }
        return false;
    }

    bool anyOverlongExponent (const juce::XmlElement& e)
    {
        if (e.isTextElement())
            return hasOverlongExponent (e.getText());
        for (int i = 0; i < e.getNumAttributes(); ++i)
            if (hasOverlongExponent (e.getAttributeValue (i)))
                return true;
        for (auto* child = e.getFirstChildElement(); child != nullptr; child = child->getNextElement())
            if (anyOverlongExponent (*child)) // the reader bounds the depth of this recursion
                return true;
        return false;
    }

    double largestNumber (const juce::String& text)
    {
        double largest = 0;
        forEachNumber (text, [&] (double v, char)
                       { largest = std::max (largest, std::abs (v)); });
        return largest;
    }

    /** How far path data reaches: absolute numbers set the pen, relative ones move it.
        With arcs (whose flags may be written without separators) every number is taken as
        a relative step. */
    double pathReach (const juce::String& d, double& numbers)
    {
        const bool arcs = d.containsAnyOf ("Aa");
        double reach = 0, pen = 0;
        forEachNumber (d, [&] (double v, char command)
                       {
                           ++numbers;
                           const bool relative = arcs || (command >= 'a' && command <= 'z');
                           pen = relative ? pen + std::abs (v) : std::max (pen, std::abs (v));
                           reach = std::max (reach, pen); });
        return reach;
    }

    /** A transform list as a bound (scale s, shift t): |x'| <= s |x| + t. */
    void applyTransform (const juce::String& list, double& scale, double& shift)
    {
        for (auto rest = list.trim(); rest.isNotEmpty(); rest = rest.fromFirstOccurrenceOf (")", false, false).trimStart())
        {
            std::vector<double> n;
            forEachNumber (rest.upToFirstOccurrenceOf (")", false, false), [&] (double v, char)
                           { n.push_back (std::abs (v)); });
            n.resize (std::max<size_t> (n.size(), 6), 0.0);
            double s = 1, t = 0;
            if (rest.startsWithIgnoreCase ("matrix"))
                s = std::max (n[0] + n[2], n[1] + n[3]), t = std::max (n[4], n[5]);
            else if (rest.startsWithIgnoreCase ("translate"))
                t = std::max (n[0], n[1]);
            else if (rest.startsWithIgnoreCase ("scale"))
                s = std::max (n[0], n[1]);
            else if (rest.startsWithIgnoreCase ("rotate"))
                s = 2, t = 2 * (n[1] + n[2]);
            else if (rest.startsWithIgnoreCase ("skew"))
                s = 1 + std::abs (std::tan (n[0] * juce::MathConstants<double>::pi / 180.0));
            else
                s = 1 + *std::max_element (n.begin(), n.end()), t = s;
            // The list applies right to left; either order is bounded by this.
            shift = shift + scale * t;
            scale = scale * s;
            if (rest.indexOfChar (')') < 0)
                break;
        }
    }

    const juce::StringArray& measuredAttributes()
    {
        static const juce::StringArray names { "x", "y", "width", "height", "cx", "cy", "r", "rx", "ry", "x1", "y1", "x2", "y2", "points", "stroke-width", "font-size", "dx", "dy", "style" };
        return names;
    }

    /** The smallest dash of a dash list (JUCE takes 0.001 for a dash of zero or less). */
    void dashesIn (const juce::String& list, double& smallest, bool& dashed)
    {
        forEachNumber (list.upToFirstOccurrenceOf (";", false, false).upToFirstOccurrenceOf ("}", false, false), [&] (double v, char)
                       {
                           dashed = true;
                           smallest = std::min (smallest, v <= 0 ? 0.001 : v); });
    }

    void dashesInText (const juce::String& text, double& smallest, bool& dashed)
    {
        for (int at = text.indexOf ("stroke-dasharray"); at >= 0; at = text.indexOf (at + 1, "stroke-dasharray"))
            dashesIn (text.substring (at + 16).fromFirstOccurrenceOf (":", false, false), smallest, dashed);
    }

    struct Refused
    {
        juce::String reason;
    };

    struct Walk
    {
        double reach = 0, pathNumbers = 0, smallestDash = HUGE_VAL;
        bool dashed = false;

        void visit (const juce::XmlElement& e, double scale, double shift)
        {
            if (e.isTextElement())
                return;
            const auto tag = e.getTagNameWithoutNamespace();
            if (tag == "style")
            {
                const auto sheet = e.getAllSubText();
                if (largestNumber (sheet) > SvgExtent::maxCoordinate)
                    throw Refused { "a number in a style sheet out of range" };
                dashesInText (sheet, smallestDash, dashed);
                return;
            }

            applyTransform (e.getStringAttribute ("transform"), scale, shift);
            if (tag == "svg")
            {
                // A view box mapped into the element's size scales everything inside, and
                // it is the drawing's area, which the drawing is scaled to fit: beyond
                // the range JUCE's clip, taken back into its units, overflows int.
                const auto box = viewBoxOf (e.getStringAttribute ("viewBox"));
                for (const auto v : box)
                    if (! (std::abs (v) <= SvgExtent::maxCoordinate))
                        throw Refused { "a view box out of range" };
                const auto size = std::max ({ 512.0, largestNumber (e.getStringAttribute ("width")), largestNumber (e.getStringAttribute ("height")) });
                if (box.size() >= 4 && box[2] > 0 && box[3] > 0)
                {
                    shift = shift + scale * std::max (std::abs (box[0]), std::abs (box[1])) * size / std::min (box[2], box[3]);
                    scale = scale * std::max (1.0, size / std::min (box[2], box[3]));
                }
            }

            double own = pathReach (e.getStringAttribute ("d"), pathNumbers);
            for (const auto& name : measuredAttributes())
                if (e.hasAttribute (name))
                    own = std::max (own, largestNumber (e.getStringAttribute (name)));
            if (tag == "rect" || tag == "circle" || tag == "ellipse" || tag == "line" || tag == "text")
                pathNumbers += 8;
            if (e.hasAttribute ("points"))
                forEachNumber (e.getStringAttribute ("points"), [&] (double, char)
                               { ++pathNumbers; });

            const auto elementReach = scale * own + shift;
            if (! (elementReach <= SvgExtent::maxCoordinate))
                throw Refused { "coordinates out of range" };
            reach = std::max (reach, elementReach);

            if (e.hasAttribute ("stroke-dasharray"))
                dashesIn (e.getStringAttribute ("stroke-dasharray"), smallestDash, dashed);
            dashesInText (e.getStringAttribute ("style"), smallestDash, dashed);

            for (auto* child = e.getFirstChildElement(); child != nullptr; child = child->getNextElement())
                visit (*child, scale, shift);
        }
    };
} // namespace

juce::String SvgExtent::checkNumbers (const juce::XmlElement& svg)
{
    return anyOverlongExponent (svg) ? "a number with an exponent of more than nine digits" : juce::String();
}

juce::String SvgExtent::check (juce::XmlElement& svg)
{
    Walk walk;
    try
    {
        walk.visit (svg, 1.0, 0.0); // the reader bounds the depth of this recursion
    }
    catch (const Refused& refused)
    {
        return refused.reason;
    }

    // A dash per smallest dash length along every segment of every path, at most.
    if (walk.dashed && walk.pathNumbers * 2 * walk.reach / walk.smallestDash > maxDashes)
        return "dashed strokes of too many dashes";
    return {};
}

} // namespace Tazu
