#include "FontFileTypeface.h"

#include <BinaryData.h>
#include <gtest/gtest.h>

namespace
{
const char* const embeddedFaces[] = { "InterLight_otf", "InterRegular_otf", "InterMedium_otf", "InterSemiBold_otf", "InterBold_otf" };

// Letters, digits, punctuation, accented and typographic characters, and one the face lacks.
juce::String sampleCharacters()
{
    juce::String s;
    for (juce::juce_wchar c = 32; c < 127; ++c)
        s << juce::String::charToString (c);
    s << juce::String (juce::CharPointer_UTF8 ("\xc3\xa9\xc3\xbc\xc3\x9f\xe2\x82\xac\xe2\x80\xa6\xe2\x80\x93\xc2\xa9\xe2\x80\x99"));
    s << juce::String::charToString ((juce::juce_wchar) 0x4e2d); // no CJK glyph in Inter
    return s;
}

juce::MemoryBlock resource (const char* name)
{
    int size = 0;
    const char* data = BinaryData::getNamedResource (name, size);
    return data != nullptr ? juce::MemoryBlock (data, (size_t) size) : juce::MemoryBlock();
}
} // namespace

// The embedded faces read without the system's font list must be the faces the
// framework reads from the same bytes: same names, metrics, outlines and advances.
TEST (FontFileTypeface, ReadsEachEmbeddedFaceAsTheFrameworkDoes)
{
    const auto characters = sampleCharacters();

    for (const auto* name : embeddedFaces)
    {
        SCOPED_TRACE (name);
        const auto bytes = resource (name);
        ASSERT_GT (bytes.getSize(), 1000u);

        auto framework = juce::Typeface::createSystemTypefaceFor (bytes.getData(), bytes.getSize());
        ASSERT_NE (framework, nullptr);

        // Copied, and read in place from the embedded resource itself.
        int embeddedSize = 0;
        const char* embedded = BinaryData::getNamedResource (name, embeddedSize);
        for (auto ours : { Tazu::createTypefaceFromFontData (bytes.getData(), bytes.getSize()),
                           Tazu::createTypefaceFromFontData (embedded, (size_t) embeddedSize, true) })
        {
            ASSERT_NE (ours, nullptr);

            EXPECT_EQ (ours->getName(), "Inter");
            EXPECT_EQ (ours->getName(), framework->getName());
            EXPECT_EQ (ours->getStyle(), framework->getStyle());
            EXPECT_FLOAT_EQ (ours->getAscent(), framework->getAscent());
            EXPECT_FLOAT_EQ (ours->getDescent(), framework->getDescent());

            for (auto c : characters)
            {
                juce::Path ourShape, frameworkShape;
                const bool ourGlyph = ours->getOutlineForGlyph ((int) c, ourShape);
                const bool frameworkGlyph = framework->getOutlineForGlyph ((int) c, frameworkShape);
                EXPECT_EQ (ourGlyph, frameworkGlyph) << (int) c;
                EXPECT_TRUE (ourShape == frameworkShape) << "outline of " << (int) c;
                EXPECT_FLOAT_EQ (ours->getStringWidth (juce::String::charToString (c)), framework->getStringWidth (juce::String::charToString (c))) << (int) c;
            }

            for (const auto* text : { "AVATAR To Wa", "Sign in to Tazu", "Updating product catalog..." })
                EXPECT_FLOAT_EQ (ours->getStringWidth (text), framework->getStringWidth (text)) << text;

            juce::Path letter;
            ASSERT_TRUE (ours->getOutlineForGlyph ('g', letter));
            EXPECT_FALSE (letter.isEmpty());
            // y points down from the baseline: "g" reaches below it, and stays inside the face's height.
            EXPECT_GT (letter.getBounds().getBottom(), 0.0f);
            EXPECT_LT (letter.getBounds().getY(), 0.0f);
            EXPECT_LT (letter.getBounds().getHeight(), 1.0f);
        }
    }
}

TEST (FontFileTypeface, BytesWithoutAFaceGiveNone)
{
    const juce::String text ("not a font file at all, just text that is long enough to be read");
    EXPECT_EQ (Tazu::createTypefaceFromFontData (text.toRawUTF8(), text.getNumBytesAsUTF8()), nullptr);
    EXPECT_EQ (Tazu::createTypefaceFromFontData (nullptr, 0), nullptr);

    // A cut file: the tables it names lie beyond its end.
    const auto bytes = resource ("InterRegular_otf");
    EXPECT_EQ (Tazu::createTypefaceFromFontData (bytes.getData(), 64), nullptr);
}

TEST (FontFileTypeface, KeepsItsOwnCopyOfTheBytes)
{
    auto bytes = resource ("InterMedium_otf");
    auto typeface = Tazu::createTypefaceFromFontData (bytes.getData(), bytes.getSize());
    ASSERT_NE (typeface, nullptr);
    juce::Path before;
    ASSERT_TRUE (typeface->getOutlineForGlyph ('A', before)); // loaded now, from the bytes
    bytes.fillWith (0);
    juce::Path after;
    ASSERT_TRUE (typeface->getOutlineForGlyph ('B', after)); // loaded after the caller's copy went
    EXPECT_FALSE (after.isEmpty());
    EXPECT_FALSE (before == after);
}

// TrueType outlines (quadratic segments) and a kerning table: the embedded faces have
// neither, so a system face that has both stands in for them.
TEST (FontFileTypeface, ReadsTrueTypeOutlinesAndKerningAsTheFrameworkDoes)
{
    const juce::File file ("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    if (! file.existsAsFile())
        GTEST_SKIP() << "no DejaVu Sans (Debian's fonts-dejavu-core) on this machine";

    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    auto ours = Tazu::createTypefaceFromFontData (bytes.getData(), bytes.getSize());
    auto framework = juce::Typeface::createSystemTypefaceFor (bytes.getData(), bytes.getSize());
    ASSERT_NE (ours, nullptr);
    ASSERT_NE (framework, nullptr);
    EXPECT_EQ (ours->getName(), "DejaVu Sans");

    // The pair is kerned: its width differs from its letters' widths added up.
    ASSERT_NE (framework->getStringWidth ("AV"), framework->getStringWidth ("A") + framework->getStringWidth ("V"));

    for (auto c : sampleCharacters())
    {
        juce::Path ourShape, frameworkShape;
        ours->getOutlineForGlyph ((int) c, ourShape);
        framework->getOutlineForGlyph ((int) c, frameworkShape);
        EXPECT_TRUE (ourShape == frameworkShape) << "outline of " << (int) c;
    }
    for (const auto* text : { "AV", "To", "Wa", "LT", "AVATAR Yo", "Sign in to Tazu" })
        EXPECT_FLOAT_EQ (ours->getStringWidth (text), framework->getStringWidth (text)) << text;
}
