/*
 * Checks that Utf8Text turns any of the listed byte sequences into valid text, with U+FFFD in
 * place of what cannot be decoded. One table drives toString, repaired and validPrefixLength
 * together, so the three have to agree on every input. Two further tests walk repaired text with
 * JUCE's own string functions and read files whose byte order mark selects UTF-8 or UTF-16.
 */
#include <TestEnvironment.h>
#include <Utf8Text.h>

#include <gtest/gtest.h>

#include <string>

using namespace Tazu;

namespace
{
std::string bytesOf (const juce::String& s) { return std::string (s.toRawUTF8(), s.getNumBytesAsUTF8()); }

// U+FFFD in UTF-8. It must stay above the table, which is built from it in order of definition.
const std::string fffd = "\xef\xbf\xbd";

struct Case
{
    const char* what;
    std::string input;
    std::string expected;
    size_t replaced;
};

// A valid beginning that is cut short counts once: e2 82 gives one replacement. Bytes that can't
// belong together count singly: 80 may not follow e0, so e0 80 af gives three. A NUL is replaced
// too, as it would otherwise end the string early.
const Case cases[] = {
    { "plain ASCII", "abc", "abc", 0 },
    { "two-, three- and four-byte forms", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb9", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb9", 0 },
    { "the highest code point", "\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf", 0 },
    { "a lone continuation byte", "\xac", fffd, 1 },
    { "a continuation byte between letters", "a\xa4z", "a" + fffd + "z", 1 },
    { "a two-byte lead at the end", "ab\xc3", "ab" + fffd, 1 },
    { "a three-byte sequence cut short", "\xe2\x82", fffd, 1 },
    { "a cut sequence before ASCII", "\xe2\x82z", fffd + "z", 1 },
    { "overlong two-byte slash", "\xc0\xaf", fffd + fffd, 2 },
    { "overlong three-byte form", "\xe0\x80\xaf", fffd + fffd + fffd, 3 },
    { "a UTF-16 surrogate", "\xed\xa0\x80", fffd + fffd + fffd, 3 },
    { "above U+10FFFF", "\xf4\x90\x80\x80", fffd + fffd + fffd + fffd, 4 },
    { "bytes that never begin a sequence", "\xf5\xff\xfe", fffd + fffd + fffd, 3 },
    { "a NUL keeps the text after it", std::string ("[1]\0garbage", 11), "[1]" + fffd + "garbage", 1 },
};
} // namespace

TEST (Utf8Text, EveryMalformedSequenceBecomesTheReplacementCharacter)
{
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A value no case expects, so the check fails unless toString writes the count even when
        // it is zero.
        size_t replaced = 99;
        const auto text = Utf8Text::toString (c.input, &replaced);
        EXPECT_EQ (bytesOf (text), c.expected);
        EXPECT_EQ (replaced, c.replaced);
        EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (text.toRawUTF8(), (int) text.getNumBytesAsUTF8()));
        EXPECT_EQ (Utf8Text::repaired (c.input), c.expected);
        // The valid prefix covers the whole input exactly when nothing was replaced.
        EXPECT_EQ (Utf8Text::validPrefixLength (c.input) == c.input.size(), c.replaced == 0);
    }
}

TEST (Utf8Text, RepairedTextWalksLikeItsCharacters)
{
    // A lead byte at the end made JUCE's walking step past the terminator.
    const auto text = Utf8Text::toString (std::string ("x\xf0", 2));
    EXPECT_EQ (text.length(), 2);
    EXPECT_EQ (text[1], (juce::juce_wchar) 0xfffd);
    juce::StringArray tokens;
    tokens.addTokens (Utf8Text::toString (std::string ("\xac")), ",", {});
    ASSERT_EQ (tokens.size(), 1);
    EXPECT_EQ (tokens[0], juce::String::charToString ((juce::juce_wchar) 0xfffd));
}

TEST (Utf8Text, FilesAreReadWithTheirByteOrderMark)
{
    TazuTest::TempFolder folder;
    const auto& dir = folder.get();
    struct FileCase
    {
        const char* what;
        std::string bytes;
        std::string expected;
    };
    // Inputs with NUL bytes carry an explicit length, or the string would end at the first one.
    // The pair d83c dfb9 decodes as 10000 + (3c << 10) + 3b9 = 1f3b9 in hex, which is f0 9f 8e b9
    // in UTF-8.
    const FileCase files[] = {
        { "UTF-8 with its mark", "\xef\xbb\xbf{\"a\":1}", "{\"a\":1}" },
        { "UTF-16 little-endian", std::string ("\xff\xfe{\0\xe9\0}\0", 8), "{\xc3\xa9}" },
        { "UTF-16 big-endian with a pair", std::string ("\xfe\xff\xd8\x3c\xdf\xb9", 6), "\xf0\x9f\x8e\xb9" },
        { "UTF-16 with a lone surrogate and an odd byte", std::string ("\xff\xfe\x00\xd8x", 5), fffd + fffd },
        { "bad UTF-8", "a\xffz", "a" + fffd + "z" },
    };
    for (const auto& f : files)
    {
        SCOPED_TRACE (f.what);
        const auto file = dir.getChildFile ("text.json");
        ASSERT_TRUE (file.replaceWithData (f.bytes.data(), f.bytes.size()));
        EXPECT_EQ (bytesOf (Utf8Text::loadFile (file)), f.expected);
        // Reading through a stream has to give the same text as loading the file.
        juce::FileInputStream in (file);
        EXPECT_EQ (bytesOf (Utf8Text::readStream (in)), f.expected);
    }
    EXPECT_TRUE (Utf8Text::loadFile (dir.getChildFile ("missing.json")).isEmpty());
}
