/*
 * Checks the disk space bar at three depths: layout() as plain numbers, the colour and tooltip
 * functions as values, and a rendered bar by its pixels. The same inputs run through all of them:
 * a map of bytes per family and a volume given as total and free bytes, where a total of zero
 * means the sizes could not be read. In the paint tests the bar takes its volume from behaviour,
 * so a test can supply sizes and count how often they are asked for.
 */
#include "views/settings/GUI_DiskSpace.h"

#include <RecordingBehaviour.h>

#include "views/style/GUI_LookAndFeel.h"

#include <TestEnvironment.h>

#include <gtest/gtest.h>

namespace
{
using Segments = std::map<juce::String, juce::int64>;

// One row of the layout table. Segments is a sorted map, so the expected spans follow key order:
// in "two_families" b is written first, but a is placed first.
struct GeometryCase
{
    const char* name;
    Segments segments;
    GUI_DiskSpace::Volume volume;
    float width;
    // A family with zero bytes has no entry here, so this can be shorter than segments.
    std::vector<std::pair<float, float>> segmentSpans; // x, width per drawn segment
    // Other is what total, free and segments leave over: 1000 - 500 - 300 = 200 bytes, so 20 px
    // from x = 30. Free takes the rest of the bar. In "tiny_is_2px" one byte would be 0.1 px but
    // gets 2, so other starts at 2 and free shrinks from 90 to 88.1 px. In "other_never_negative"
    // the sum is -500 and counts as 0.
    float otherX, otherWidth, freeX, freeWidth;
};

class DiskSpaceGeometry : public ::testing::TestWithParam<GeometryCase>
{
};

TEST_P (DiskSpaceGeometry, PlacesSegmentsOtherAndFree)
{
    const auto& c = GetParam();
    const auto g = GUI_DiskSpace::layout (c.segments, c.volume, c.width);

    // Stops the test on a mismatch, because the loop indexes both lists by the same number.
    ASSERT_EQ (g.segments.size(), c.segmentSpans.size());
    for (size_t i = 0; i < g.segments.size(); ++i)
    {
        EXPECT_FLOAT_EQ (g.segments[i].x, c.segmentSpans[i].first) << i;
        EXPECT_FLOAT_EQ (g.segments[i].width, c.segmentSpans[i].second) << i;
    }
    EXPECT_FLOAT_EQ (g.otherX, c.otherX);
    EXPECT_FLOAT_EQ (g.otherWidth, c.otherWidth);
    EXPECT_FLOAT_EQ (g.freeX, c.freeX);
    EXPECT_FLOAT_EQ (g.freeWidth, c.freeWidth);
}

// Volume of 1000 bytes drawn 100 px wide: 10 bytes per pixel.
INSTANTIATE_TEST_SUITE_P (
    Table,
    DiskSpaceGeometry,
    ::testing::Values (
        GeometryCase { "two_families", { { "b", 200 }, { "a", 100 } }, { 1000, 500 }, 100, { { 0, 10 }, { 10, 20 } }, 30, 20, 50, 50 },
        GeometryCase { "tiny_is_2px", { { "a", 1 } }, { 1000, 900 }, 100, { { 0, 2 } }, 2, 9.9f, 11.9f, 88.1f },
        GeometryCase { "zero_bytes_not_drawn", { { "a", 0 }, { "b", 100 } }, { 1000, 900 }, 100, { { 0, 10 } }, 10, 0, 10, 90 },
        GeometryCase { "cut_at_bar_end", { { "a", 800 }, { "b", 800 } }, { 1000, 0 }, 100, { { 0, 80 }, { 80, 20 } }, 100, 0, 100, 0 },
        GeometryCase { "other_never_negative", { { "a", 600 } }, { 1000, 900 }, 100, { { 0, 60 } }, 60, 0, 60, 40 },
        GeometryCase { "full_disk_no_free", { { "a", 500 } }, { 1000, 0 }, 100, { { 0, 50 } }, 50, 50, 100, 0 },
        GeometryCase { "unreadable_volume_track_only", { { "a", 500 } }, { 0, 0 }, 100, {}, 0, 0, 0, 100 }),
    [] (const auto& info)
    { return std::string (info.param.name); });

TEST (DiskSpace, SegmentColourTurnsTheHueByLetter)
{
    const juce::Colour base (0xff01e789);
    EXPECT_EQ (GUI_DiskSpace::segmentColour ("alpha"), base);
    EXPECT_EQ (GUI_DiskSpace::segmentColour ("Alpha"), base);
    // W lies 22 letters after A, so the hue turns by 22 of 26 parts. Only the first letter counts,
    // in either case, and A keeps the base colour.
    EXPECT_EQ (GUI_DiskSpace::segmentColour ("WELKO"), base.withRotatedHue (22.0f / 26.0f));
    EXPECT_EQ (GUI_DiskSpace::segmentColour ("b"), base.withRotatedHue (1.0f / 26.0f));
    EXPECT_NE (GUI_DiskSpace::segmentColour ("b"), GUI_DiskSpace::segmentColour ("c"));
}

TEST (DiskSpace, TooltipListsEveryFamilyInKeyOrderWithOtherAndFree)
{
    // Other is 100 GB - 40 GB - 2.5 GB - 1 kB, which rounds to 57.5 GB. FARNHOLT is listed with 0
    // although the bar would draw nothing for it.
    const Segments segments { { "WELKO", 2500000000 }, { "FARNHOLT", 0 }, { "ARDEN", 1000 } };
    EXPECT_EQ (GUI_DiskSpace::describe (segments, { 100000000000, 40000000000 }),
               "ARDEN: 1 kB\nFARNHOLT: 0 \nWELKO: 2.5 GB\nOther Files: 57.5 GB\nFree Space: 40 GB");
}

TEST (DiskSpace, UnreadableVolumeSaysSizesAreUnavailable)
{
    const Segments segments { { "WELKO", 1000 } };
    EXPECT_EQ (GUI_DiskSpace::describe (segments, { 0, 0 }), "WELKO: 1 kB\nDrive sizes are unavailable");
    // 1000 - 900 - 5000 is negative and is held at 0.
    EXPECT_EQ (GUI_DiskSpace::otherBytes ({ { "a", 5000 } }, { 1000, 900 }), 0);
}

/** Renders the bar for a fake volume and looks at its pixels. */
class DiskSpacePaint : public ::testing::Test
{
protected:
    void SetUp() override { juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel); }
    // JUCE keeps only the pointer, so it is taken back before the member it points to is
    // destroyed.
    void TearDown() override { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }

    juce::Image render (GUI_DiskSpace& bar)
    {
        // Rendered at scale 1, so pixel positions in the image equal positions in the component.
        bar.setBounds (0, 0, 400, 40);
        return bar.createComponentSnapshot (bar.getLocalBounds(), true, 1.0f);
    }

    GUI_LookAndFeel lookAndFeel;
    RecordingBehaviour behaviour; // the real volume sizes unless told
};

TEST_F (DiskSpacePaint, ReadsTheVolumeOncePerChange)
{
    int reads = 0;
    behaviour.volumeSizes = [&] (const juce::File&) -> GUI_DiskSpace::Volume
    {
        ++reads;
        return { 4000, 1000 };
    };
    GUI_DiskSpace bar { behaviour };
    bar.setFolder (juce::File ("/somewhere"));
    bar.setSegment ("a", 1000);
    const auto image = render (bar);
    // The second drawing must use the sizes from the first. Setting the folder and the segment
    // before that shares the same single read.
    render (bar);
    EXPECT_EQ (reads, 1);

    // Quarter of 400 px is "a", then 2000 bytes of other files, then the free quarter.
    EXPECT_EQ (image.getPixelAt (50, 10), GUI_DiskSpace::segmentColour ("a"));
    EXPECT_NE (image.getPixelAt (150, 10), image.getPixelAt (50, 10));
    EXPECT_NE (image.getPixelAt (150, 10), image.getPixelAt (305, 3));

    bar.setSegment ("a", 2000);
    // Now 4000 - 1000 - 2000 leaves 1000 bytes of other files. The changed segment is what causes
    // the second read.
    render (bar);
    EXPECT_EQ (reads, 2);
    EXPECT_EQ (bar.getTooltip(), "a: 2 kB\nOther Files: 1 kB\nFree Space: 1 kB");
}

TEST_F (DiskSpacePaint, ZeroByteVolumeDrawsOnlyTheTrack)
{
    GUI_DiskSpace bar { behaviour };
    bar.setFolder (juce::File()); // no folder: the real probe reads nothing
    bar.setSegment ("a", 1000);
    const auto image = render (bar);

    // One colour along the whole bar: no segment, no other part, no free-size text.
    const auto track = image.getPixelAt (200, 10);
    // Samples from 5 to 385, leaving out the ends of the bar.
    for (int x = 5; x < 395; x += 10)
        EXPECT_EQ (image.getPixelAt (x, 10), track) << x;
    EXPECT_NE (track, GUI_DiskSpace::segmentColour ("a"));
    EXPECT_EQ (bar.getTooltip(), "a: 1 kB\nDrive sizes are unavailable");
}
} // namespace
