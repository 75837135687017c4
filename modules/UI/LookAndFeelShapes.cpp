/*
 * Builds three closed polygon outlines with polygon() and hands them out as const references. Each
 * path is a function-local static, made on the first call and shared by later ones, so callers
 * must copy it before transforming it.
 */
#include "LookAndFeelShapes.h"

namespace Tazu::Shapes
{

namespace
{
    // The first point opens the sub-path; the closing edge is added here, so it isn't listed.
    juce::Path polygon (std::initializer_list<juce::Point<float>> points)
    {
        juce::Path p;
        bool first = true;
        for (auto pt : points)
        {
            if (first)
                p.startNewSubPath (pt);
            else
                p.lineTo (pt);
            first = false;
        }
        p.closeSubPath();
        return p;
    }
} // namespace

const juce::Path& downChevron()
{
    static const juce::Path p = polygon ({ { 40, 150 }, { 100, 90 }, { 256, 246 }, { 412, 90 }, { 472, 150 }, { 256, 366 } });
    return p;
}

const juce::Path& checkMark()
{
    static const juce::Path p = polygon ({ { 24, 276 }, { 88, 212 }, { 184, 308 }, { 424, 68 }, { 488, 132 }, { 184, 436 } });
    return p;
}

const juce::Path& rightChevron()
{
    static const juce::Path p = polygon ({ { 20, 80 }, { 72, 28 }, { 236, 256 }, { 72, 484 }, { 20, 432 }, { 150, 256 } });
    return p;
}

} // namespace Tazu::Shapes
