/*
 * Follows an icon from its spec string to a cached, fitted juce::Path. The first tests cover what
 * the rest builds on: the embedded-resource lookup, the split of a spec into cache key and
 * resource name, and the making of a drawable. The IconPaths tests then go through getIconPath,
 * whose cache and build counter are shared by the whole process. Their inline icons therefore
 * carry a key per test, and build counts are compared with a value read shortly before.
 */
#include "Icons.h"

#include <BinaryData.h>
#include <gtest/gtest.h>

namespace
{
const juce::String squareSvg ("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 10 20\"><rect x=\"0\" y=\"0\" width=\"10\" height=\"20\"/></svg>");

// The lookup wants the generated identifier, not the file name: "ellipsisv_svg" is found while
// "ellipsis-v.svg" is not.
TEST (EmbeddedResources, LookupByName)
{
    struct Row
    {
        const char* name;
        bool found;
    };
    const Row rows[] = {
        { "ellipsisv_svg", true },
        { "InterRegular_otf", true },
        { "InterOFL_txt", true },
        { "tazulogo_svg", true },
        { "ellipsis-v.svg", false },
        { "", false },
        { "nothing_here", false },
    };
    for (const auto& row : rows)
    {
        // Starts at -1, so a found row passes only if the lookup really wrote a positive size.
        int size = -1;
        const char* data = BinaryData::getNamedResource (row.name, size);
        EXPECT_EQ (data != nullptr, row.found) << row.name;
        EXPECT_EQ (size > 0, row.found) << row.name;
    }

    int size = -1;
    EXPECT_EQ (BinaryData::getNamedResource (nullptr, size), nullptr);
    EXPECT_EQ (size, 0);

    // Pins the exact byte count of the embedded file, so editing that SVG means updating the
    // number here.
    BinaryData::getNamedResource ("ellipsisv_svg", size);
    EXPECT_EQ (size, 299);
}

// An inline spec is cut at the first slash after its name, so the markup is not part of the key. A
// file spec is kept whole, folders included.
TEST (IconSpecs, ResourceNamesAndCacheKeys)
{
    struct Row
    {
        const char* spec;
        const char* key;
    };
    const Row rows[] = {
        { "ellipsis-v.svg", "ellipsis-v.svg" },
        { "icons/menu/ellipsis-v.svg", "icons/menu/ellipsis-v.svg" },
        { "inline:solid-user/<svg/>", "inline:solid-user" },
        { "inline:no-markup", "inline:no-markup" },
    };
    for (const auto& row : rows)
        EXPECT_EQ (Tazu::iconCacheKey (row.spec), juce::String (row.key)) << row.spec;

    // Dashes are dropped and each dot becomes an underscore, so "a-b-c.d.svg" turns into
    // "abc_d_svg".
    EXPECT_EQ (Tazu::resourceNameForFile ("ellipsis-v.svg"), "ellipsisv_svg");
    EXPECT_EQ (Tazu::resourceNameForFile ("a-b-c.d.svg"), "abc_d_svg");
}

TEST (IconSpecs, DrawablesFromBothForms)
{
    EXPECT_NE (Tazu::createIconDrawable ("ellipsis-v.svg"), nullptr);
    EXPECT_NE (Tazu::createIconDrawable ("inline:sq/" + squareSvg), nullptr);
    EXPECT_EQ (Tazu::createIconDrawable ("missing.svg"), nullptr);
    // Two ways for an inline spec to fail: this one has no slash and so no markup, the next has
    // markup that does not parse. Both give null.
    EXPECT_EQ (Tazu::createIconDrawable ("inline:nothing"), nullptr);
    EXPECT_EQ (Tazu::createIconDrawable ("inline:broken/<svg <<"), nullptr);
}

TEST (IconPaths, FittedCentredWithProportionsKept)
{
    // The 10 by 20 shape is limited by its height: 19.2 / 20 = 0.96, which makes it 9.6 wide,
    // centred on 12, 12.
    const juce::Rectangle<float> area (2.4f, 2.4f, 19.2f, 19.2f);
    const auto& path = Tazu::getIconPath ("inline:fit-test/" + squareSvg, area);
    ASSERT_FALSE (path.isEmpty());

    const auto b = path.getBounds();
    EXPECT_NEAR (b.getHeight(), 19.2f, 0.01f);
    EXPECT_NEAR (b.getWidth(), 9.6f, 0.01f);
    EXPECT_NEAR (b.getCentreX(), area.getCentreX(), 0.01f);
    EXPECT_NEAR (b.getCentreY(), area.getCentreY(), 0.01f);
    EXPECT_TRUE (area.expanded (0.01f).contains (b));

    // The embedded ellipsis: a tall shape centred in the square.
    const auto& dots = Tazu::getIconPath ("ellipsis-v.svg", { 0, 0, 24, 24 });
    ASSERT_FALSE (dots.isEmpty());
    EXPECT_NEAR (dots.getBounds().getCentreX(), 12.0f, 0.05f);
    EXPECT_NEAR (dots.getBounds().getHeight(), 24.0f, 0.05f);
}

TEST (IconPaths, RebuiltOnlyWhenAreaOrPlacementChanges)
{
    const juce::String spec ("inline:cache-test/" + squareSvg);
    const juce::Rectangle<float> small (0, 0, 16, 16), large (0, 0, 24, 24);

    Tazu::getIconPath (spec, small);
    // The baseline is read after the first build, because the counter also holds the builds of
    // earlier tests.
    auto builds = Tazu::getIconBuildCount();

    Tazu::getIconPath (spec, small);
    EXPECT_EQ (Tazu::getIconBuildCount(), builds) << "same area: from the cache";

    Tazu::getIconPath (spec, large);
    EXPECT_EQ (Tazu::getIconBuildCount(), ++builds) << "new area: rebuilt";
    Tazu::getIconPath (spec, large);
    EXPECT_EQ (Tazu::getIconBuildCount(), builds);

    Tazu::getIconPath (spec, large, juce::RectanglePlacement::stretchToFit);
    EXPECT_EQ (Tazu::getIconBuildCount(), ++builds) << "new placement: rebuilt";
}

TEST (IconPaths, SameInlineKeySharesOneEntry)
{
    const juce::Rectangle<float> area (0, 0, 20, 20);
    const auto& first = Tazu::getIconPath ("inline:shared/" + squareSvg, area);
    const auto firstBounds = first.getBounds();
    // This markup is wide where the first is tall, so fitting it would give 20 by 10 instead of 10
    // by 20. Equal bounds therefore prove it was not used.
    const auto& second = Tazu::getIconPath (
        "inline:shared/<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 20 10\"><rect width=\"20\" height=\"10\"/></svg>",
        area);
    EXPECT_EQ (&first, &second);
    EXPECT_EQ (second.getBounds(), firstBounds) << "served the first markup's path";
}

TEST (IconPaths, SameFileUnderDifferentFoldersIsCachedApart)
{
    const juce::Rectangle<float> area (0, 0, 20, 20);
    const auto& a = Tazu::getIconPath ("ellipsis-v.svg", area);
    const auto& b = Tazu::getIconPath ("some/folder/ellipsis-v.svg", area);
    // Both specs lead to the same embedded file, but the key is the whole spec. The reference a is
    // read again after b was added, so entries must keep their address while the cache grows.
    EXPECT_NE (&a, &b);
    EXPECT_EQ (a.getBounds(), b.getBounds());
}

TEST (IconPaths, UnusableSpecsGiveEmptyPathsAndAreRetried)
{
    const juce::Rectangle<float> area (0, 0, 20, 20);
    for (const char* spec : { "inline:no-slash", "inline:bad/<svg <<", "missing-icon.svg" })
    {
        const auto before = Tazu::getIconBuildCount();
        EXPECT_TRUE (Tazu::getIconPath (spec, area).isEmpty()) << spec;
        EXPECT_TRUE (Tazu::getIconPath (spec, area).isEmpty()) << spec;
        // Each of the two calls counts as a build, hence plus 2; a stored failure would have added
        // 1.
        EXPECT_EQ (Tazu::getIconBuildCount(), before + 2) << "an empty path is never served from the cache";
    }
}

} // namespace
