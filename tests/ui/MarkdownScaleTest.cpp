// Markdown of the size the version history accepts (4 MiB) is split and laid out in time
// linear in its size. This executable runs under a short ctest time-out: work that grows
// with the square of the text or of one line (minutes at these sizes) fails as a time-out.

#include "MarkdownViewer.h"

#include <gtest/gtest.h>

using namespace Tazu;

namespace
{
const MarkdownText* onlyText (const MarkdownGroup& root)
{
    const MarkdownText* found = nullptr;
    for (int i = 0; i < root.getNumItems(); ++i)
        if (auto* text = dynamic_cast<const MarkdownText*> (root.getItem (i)))
        {
            EXPECT_EQ (found, nullptr);
            found = text;
        }
    return found;
}
} // namespace

TEST (MarkdownScale, ManyShortLinesAreSplitAndLaidOutInOnePass)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    // 4 MiB of line breaks; splitting rescanned from the start for every line (86 s at 512 KiB).
    const auto lines = MarkdownViewerComponent::splitLines (juce::String::repeatedString ("a\r\n", 1398101) + "z");
    ASSERT_EQ (lines.size(), 1398102);
    EXPECT_EQ (lines[0], "a");
    EXPECT_EQ (lines[1398100], "a");
    EXPECT_EQ (lines[1398101], "z");

    MarkdownViewerComponent viewer;
    viewer.setSize (600, 400);
    viewer.setText (juce::String::repeatedString ("a\n", 256 * 1024));
    ASSERT_NE (viewer.getRoot(), nullptr);
    // The leading empty item, one text line per "a" and the blank line after the last break.
    EXPECT_EQ (viewer.getRoot()->getNumItems(), 256 * 1024 + 2);
}

TEST (MarkdownScale, OneLongLineIsLaidOutInBoundedPieces)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    const struct
    {
        juce::String line;
        size_t morePieces;
    } cases[] = {
        { juce::String::repeatedString ("a", 2000), 0 },
        { juce::String::repeatedString ("a", 4 * 1024 * 1024), 2097 }, // 4 MiB, cut every 2,000 characters
        { juce::String::repeatedString ("word ", 100 * 1024), 255 }, // cut after a space, 256 pieces
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.line.length());
        MarkdownViewerComponent viewer;
        viewer.setSize (600, 400);
        viewer.setText (c.line);
        ASSERT_NE (viewer.getRoot(), nullptr);
        const auto* text = onlyText (*viewer.getRoot());
        ASSERT_NE (text, nullptr);
        EXPECT_EQ (text->getMoreTextLayouts().size(), c.morePieces);

        // Every piece is laid out: the item is as high as its pieces together.
        auto height = text->getTextLayout().getHeight();
        for (const auto& piece : text->getMoreTextLayouts())
        {
            EXPECT_GT (piece.getNumLines(), 0);
            height += piece.getHeight();
        }
        EXPECT_EQ (text->getHeight(), juce::jmax ((int) height, 15));
        EXPECT_EQ (text->getText().length(), c.line.trimEnd().length() + 1);
    }
}
