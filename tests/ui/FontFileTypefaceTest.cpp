#include "FontFileTypeface.h"

#include <BinaryData.h>
#include <gtest/gtest.h>

#include <array>
#include <map>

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

/** Our reading of an embedded face: from a copy of its bytes, and in place from the resource. */
std::array<juce::Typeface::Ptr, 2> oursOf (const char* name, const juce::MemoryBlock& bytes)
{
    int embeddedSize = 0;
    const char* embedded = BinaryData::getNamedResource (name, embeddedSize);
    return { Tazu::createTypefaceFromFontData (bytes.getData(), bytes.getSize()),
             Tazu::createTypefaceFromFontData (embedded, (size_t) embeddedSize, true) };
}

// What the font file's own tables say, read here without FreeType or the system: the
// neutral reference of the faces, the same on every system.
class FontTables
{
public:
    explicit FontTables (const juce::MemoryBlock& bytesIn) : bytes (bytesIn)
    {
        const auto tables = u16 (4);
        for (size_t i = 0; i < tables; ++i)
        {
            const auto entry = 12 + 16 * i;
            directory[juce::String (static_cast<const char*> (bytes.getData()) + entry, 4)] = u32 (entry + 8);
        }
        const auto hhea = offsetOf ("hhea");
        ascender = s16 (hhea + 4);
        descender = s16 (hhea + 6);
        metrics = u16 (hhea + 34);
    }

    bool has (const char* table) const { return directory.count (table) != 0; }
    int height() const { return ascender - descender; }
    float ascent() const { return (float) ascender / (float) height(); }

    /** The glyph of a character in the Unicode map (format 4), 0 when it has none. */
    size_t glyphFor (juce::juce_wchar character) const
    {
        const auto c = (size_t) character;
        const auto cmap = offsetOf ("cmap");
        for (size_t i = 0, n = u16 (cmap + 2); i < n; ++i)
        {
            const auto record = cmap + 4 + 8 * i;
            const auto platform = u16 (record), encoding = u16 (record + 2);
            const auto table = cmap + u32 (record + 4);
            if (! ((platform == 3 && encoding == 1) || platform == 0) || u16 (table) != 4)
                continue;
            const auto segments = u16 (table + 6) / 2;
            const auto ends = table + 14, starts = ends + 2 * segments + 2, deltas = starts + 2 * segments,
                       ranges = deltas + 2 * segments;
            for (size_t s = 0; s < segments; ++s)
            {
                if (c > u16 (ends + 2 * s))
                    continue;
                const auto start = u16 (starts + 2 * s);
                if (c < start)
                    return 0;
                const auto range = u16 (ranges + 2 * s);
                size_t glyph = c;
                if (range != 0)
                {
                    glyph = u16 (ranges + 2 * s + range + 2 * (c - start));
                    if (glyph == 0)
                        return 0;
                }
                return (glyph + u16 (deltas + 2 * s)) & 0xffff;
            }
            return 0;
        }
        return 0;
    }

    /** The advance of a glyph, in the face's height. */
    float advanceOf (size_t glyph) const
    {
        const auto entry = juce::jmin (glyph, metrics - 1);
        return (float) u16 (offsetOf ("hmtx") + 4 * entry) / (float) height();
    }

private:
    size_t offsetOf (const char* table) const { return directory.at (table); }
    size_t u16 (size_t at) const
    {
        const auto* p = static_cast<const juce::uint8*> (bytes.getData()) + at;
        return at + 2 <= bytes.getSize() ? (size_t) ((p[0] << 8) | p[1]) : 0;
    }
    int s16 (size_t at) const { return (int) (juce::int16) u16 (at); }
    size_t u32 (size_t at) const { return (u16 (at) << 16) | u16 (at + 2); }

    const juce::MemoryBlock& bytes;
    std::map<juce::String, size_t> directory;
    int ascender = 0, descender = 0;
    size_t metrics = 1;
};

// The face's metrics and advances as its tables give them; a character it lacks measures
// as the face's missing-glyph box (glyph 0).
void expectAsItsTablesSay (juce::Typeface& face, const FontTables& tables)
{
    EXPECT_FLOAT_EQ (face.getAscent(), tables.ascent());
    EXPECT_FLOAT_EQ (face.getDescent(), 1.0f - tables.ascent());
    for (auto c : sampleCharacters())
        EXPECT_FLOAT_EQ (face.getStringWidth (juce::String::charToString (c)), tables.advanceOf (tables.glyphFor (c))) << (int) c;
}

// JUCE's typeface from memory reads through FreeType on Linux; on Windows it is the
// system's, which names the weights as families of their own and measures otherwise.
bool frameworkReadsFontsThroughFreeType()
{
    return (juce::SystemStats::getOperatingSystemType() & juce::SystemStats::Windows) == 0;
}
} // namespace

// The embedded faces read without the system's font list are the faces their files hold.
TEST (FontFileTypeface, ReadsEachEmbeddedFaceAsItsTablesSay)
{
    const std::pair<const char*, const char*> faces[] = {
        { "InterLight_otf", "Light" },
        { "InterRegular_otf", "Regular" },
        { "InterMedium_otf", "Medium" },
        { "InterSemiBold_otf", "Semi Bold" },
        { "InterBold_otf", "Bold" },
    };
    for (const auto& [name, style] : faces)
    {
        SCOPED_TRACE (name);
        const auto bytes = resource (name);
        ASSERT_GT (bytes.getSize(), 1000u);
        const FontTables tables (bytes);
        ASSERT_TRUE (tables.has ("CFF ")) << "the embedded faces have cubic outlines";

        for (const auto& ours : oursOf (name, bytes))
        {
            ASSERT_NE (ours, nullptr);
            EXPECT_EQ (ours->getName(), "Inter");
            EXPECT_EQ (ours->getStyle(), style);
            expectAsItsTablesSay (*ours, tables);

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

// The embedded faces read without the system's font list must be the faces the
// framework reads from the same bytes: same names, metrics, outlines and advances.
TEST (FontFileTypeface, ReadsEachEmbeddedFaceAsTheFrameworkDoes)
{
    if (! frameworkReadsFontsThroughFreeType())
        GTEST_SKIP() << "JUCE reads fonts from memory through the system here, not FreeType: the faces' own tables are the reference";
    const auto characters = sampleCharacters();

    for (const auto* name : embeddedFaces)
    {
        SCOPED_TRACE (name);
        const auto bytes = resource (name);
        ASSERT_GT (bytes.getSize(), 1000u);

        auto framework = juce::Typeface::createSystemTypefaceFor (bytes.getData(), bytes.getSize());
        ASSERT_NE (framework, nullptr);

        for (const auto& ours : oursOf (name, bytes))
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
    ASSERT_NE (ours, nullptr);
    EXPECT_EQ (ours->getName(), "DejaVu Sans");
    const FontTables tables (bytes);
    ASSERT_TRUE (tables.has ("glyf")) << "quadratic outlines";
    expectAsItsTablesSay (*ours, tables);

    if (! frameworkReadsFontsThroughFreeType())
        GTEST_SKIP() << "JUCE reads fonts from memory through the system here, not FreeType: outlines and kerning are compared where it does";
    auto framework = juce::Typeface::createSystemTypefaceFor (bytes.getData(), bytes.getSize());
    ASSERT_NE (framework, nullptr);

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
