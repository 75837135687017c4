#pragma once

#include "AppBehaviour.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <vector>

/** How one drive's space is used: a thin rounded bar with one coloured segment per
    product family stored on the drive, a segment for the drive's other files and the
    free part with the free size written in it, and below it a legend of the families and
    "Other". The tooltip lists the same figures. The bar reads the volume's total and free
    size through the application's behaviour, once per change of its folder or segments.
    Message thread only. */
class GUI_DiskSpace : public juce::Component,
                      public juce::TooltipClient
{
public:
    static constexpr float barHeight = 20.0f;
    static constexpr float barCorner = 4.0f;
    static constexpr float legendHeight = 20.0f;
    static constexpr float minSegmentWidth = 2.0f;
    static constexpr float legendCellWidth = 16.0f;
    static constexpr float legendDotSize = 6.0f;
    static constexpr float legendTextPadding = 10.0f;
    static constexpr int fontWeight = 500;
    static constexpr float fontHeight = 14.0f;

    /** A volume's total size and free bytes; total 0 when it cannot be read. */
    using Volume = AppBehaviour::VolumeSize;

    /** Where the parts of the bar go for a width. With no readable total size only the
        track is drawn (every part empty, free covering the bar) and no text. */
    struct Geometry
    {
        struct Segment
        {
            juce::String key;
            float x = 0, width = 0;
        };
        std::vector<Segment> segments; // the families above 0 bytes, in key order
        float otherX = 0, otherWidth = 0;
        float freeX = 0, freeWidth = 0;
        bool sizesAvailable = true;
    };

    explicit GUI_DiskSpace (AppBehaviour& behaviour);
    ~GUI_DiskSpace() override;

    void setFolder (const juce::File& folder);
    void setSegment (const juce::String& key, juce::int64 bytes);

    void paint (juce::Graphics&) override;
    juce::String getTooltip() override;

    const juce::File& getFolder() const noexcept { return folder; }
    const std::map<juce::String, juce::int64>& getSegments() const noexcept { return segments; }

    /** The bar's parts for a total width w. */
    static Geometry layout (const std::map<juce::String, juce::int64>& segments, const Volume& volume, float width);

    /** The tooltip text for the figures. */
    static juce::String describe (const std::map<juce::String, juce::int64>& segments, const Volume& volume);

    /** The colour of a family's segment: the base hue turned by a 26th per letter. */
    static juce::Colour segmentColour (const juce::String& key);

    /** The drive's other files: total − free − the families, never below 0. */
    static juce::int64 otherBytes (const std::map<juce::String, juce::int64>& segments, const Volume& volume);

private:
    void readVolumeIfStale();
    void drawLegendItem (juce::Graphics&, juce::Rectangle<float>& area, juce::Colour colour, const juce::String& text);

    AppBehaviour& behaviour;
    bool stale = true;
    juce::File folder;
    Volume volume;
    std::map<juce::String, juce::int64> segments;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GUI_DiskSpace)
};
