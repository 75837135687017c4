// The plug-in header reads SVG artwork from the network's cache with the rasteriser's checks.

#include <effects/SvgRasteriser.h>

#include <gtest/gtest.h>

namespace
{
// The same 60 x 30 size as the svg element that svg() puts around it.
const juce::String wordmark = R"(<rect width="60" height="30" fill="#e0e0e8"/>)";

juce::String svg (const juce::String& body)
{
    return R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="60" height="30">)" + body + "</svg>";
}
} // namespace

TEST (ArtworkSvg, ParsesWithTheChecksOfTheRasteriser)
{
    // The two nesting rows bracket the depth limit: 200 groups around the word mark still parse,
    // 300 do not. The last row breaks off inside a tag and must give null.
    const struct
    {
        const char* name;
        juce::String text;
        bool parses;
    } cases[] = {
        { "a word mark", svg (wordmark), true },
        { "nested 200 deep", svg (juce::String::repeatedString ("<g>", 200) + wordmark + juce::String::repeatedString ("</g>", 200)), true },
        { "nested 300 deep", svg (juce::String::repeatedString ("<g>", 300) + wordmark + juce::String::repeatedString ("</g>", 300)), false },
        { "not SVG", "<svg><g><rect", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto drawable = Tazu::parseSvg (c.text);
        ASSERT_EQ (drawable != nullptr, c.parses);
        if (drawable != nullptr)
        {
            // Groups without a transform must not move or scale the mark, so the deep case has the
            // same bounds as the plain one.
            EXPECT_EQ (drawable->getDrawableBounds(), juce::Rectangle<float> (0, 0, 60, 30));
        }
    }
}
