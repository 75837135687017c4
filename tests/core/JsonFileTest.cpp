/*
 * Checks how JsonFile loads, converts and saves settings, and how the in-place write functions
 * treat plain bytes. The tests put exact content into a temporary folder, load it through JsonFile
 * and compare the getters' results or the bytes on disk. Most getter calls pass a default that
 * differs from the expected value, so that a silent fall-back shows up as a failure.
 */
#include "JsonFileTestData.h"

#include <JsonFile.h>
#include <JsonText.h>
#include <LogWatch.h>
#include <TestEnvironment.h>

#include <gtest/gtest.h>

#include <limits>

using namespace Tazu;

using JsonFileTestData::bigDocument;
using JsonFileTestData::bytesOf;

TEST (JsonFile, MissingBrokenOrNonObjectFilesLoadAsEmptyObjects)
{
    TazuTest::TempFolder temp;
    // Valid JSON with a root that is no object counts as unusable too, and so does a complete
    // object followed by other text.
    const struct
    {
        const char* content;
    } cases[] = { { "[1, 2]" }, { "{" }, { "" }, { "\"text\"" }, { "42" }, { "{\"a\": 1} trailing" } };

    for (auto& c : cases)
    {
        const auto f = temp / "settings.json";
        ASSERT_TRUE (f.replaceWithText (c.content));
        // Created before the load, so that the warning falls within its watch.
        LogWatch log;
        JsonFile json (f);
        // The fall-back is named: one WARN line with the file.
        EXPECT_EQ (log.countContaining (f.getFullPathName(), Tazu::WARN), 1) << c.content;
        // An assertion that stops the test, since the next line dereferences this pointer.
        ASSERT_NE (json.data.getDynamicObject(), nullptr) << c.content;
        EXPECT_TRUE (json.data.getDynamicObject()->getProperties().isEmpty()) << c.content;
        EXPECT_EQ (bytesOf (f), c.content); // loading never changes the file
        // A failed load does not block saving: the empty object then replaces the broken content.
        ASSERT_TRUE (json.save());
        EXPECT_EQ (bytesOf (f), "{}");
    }

    {
        // Garbage with NUL bytes reads as no text at all, and is named as well.
        const auto f = temp / "settings.json";
        juce::MemoryBlock garbage (4096);
        // The fixed seed gives the same bytes on each run.
        juce::Random (3).fillBitsRandomly (garbage.getData(), garbage.getSize());
        // Random bytes need not contain a zero, so one is forced at the start.
        static_cast<char*> (garbage.getData())[0] = 0;
        ASSERT_TRUE (f.replaceWithData (garbage.getData(), garbage.getSize()));
        LogWatch log;
        JsonFile json (f);
        EXPECT_TRUE (json.data.getDynamicObject()->getProperties().isEmpty());
        EXPECT_EQ (log.countContaining (f.getFullPathName(), Tazu::WARN), 1);
    }

    LogWatch quiet;
    JsonFile missing (temp / "none.json");
    EXPECT_TRUE (missing.data.getDynamicObject()->getProperties().isEmpty());
    EXPECT_FALSE ((temp / "none.json").exists());
    EXPECT_EQ (quiet.lines (Tazu::WARN).size(), 0) << "a missing file is no fault";

    // A folder in the file's place loads as an empty object, but the save has to report failure.
    ASSERT_TRUE ((temp / "folder.json").createDirectory());
    JsonFile folder (temp / "folder.json");
    EXPECT_TRUE (folder.data.getDynamicObject()->getProperties().isEmpty());
    EXPECT_FALSE (folder.save());
}

TEST (JsonFile, BytesOnDiskNeverReadAsSomethingElse)
{
    // Read as text up to the NUL, {"a": 1} was the file; the cut sequence read past the
    // text's end; 1e400 was 0.
    TazuTest::TempFolder temp;
    const struct
    {
        // A std::string, because the first case holds a NUL: 8 bytes, the NUL and 8 more make the
        // 17 given. Without that length the string would end after the first object.
        std::string bytes;
        const char* compact; // what loads
    } cases[] = {
        { std::string ("{\"a\": 1}\0{\"b\": 2}", 17), "{}" },
        { "{\"a\": 1e400}", "{}" },
        { "{\"a\": \"x\ty\"}", "{}" },
        { "{\"a\": \"\xc3\"}", "{\"a\": \"\xef\xbf\xbd\"}" },
        { "{\"a\xa4\": 1, \"a$\": 2}", "{\"a\xef\xbf\xbd\": 1, \"a$\": 2}" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.bytes);
        const auto f = temp / "settings.json";
        ASSERT_TRUE (f.replaceWithData (c.bytes.data(), c.bytes.size()));
        JsonFile json (f);
        // Malformed JSON gives the empty object, while malformed UTF-8 costs only the bad bytes.
        // The lone 0xC3 becomes U+FFFD without swallowing the quote after it, and the key with the
        // stray 0xA4 stays distinct from "a$".
        EXPECT_EQ (toJsonText (json.data, true), juce::String::fromUTF8 (c.compact));
    }

    // Text handed over as UTF-8 bytes is checked the same way.
    JsonFile json (temp / "other.json");
    // 0xFF can never occur in UTF-8 and gives one U+FFFD; 0xE2 0x82 is a three-byte sequence cut
    // short and gives one for both bytes.
    json.setStdString ("/s", "x\xff\xe2\x82");
    EXPECT_EQ (json.getStdString ("/s", ""), "x\xef\xbf\xbd\xef\xbf\xbd");
}

TEST (JsonFile, NumbersBeyondTheTypeGiveTheDefault)
{
    // (int) 1e300 is undefined behaviour; it read as INT_MIN here.
    TazuTest::TempFolder temp;
    const auto f = temp / "settings.json";
    ASSERT_TRUE (f.replaceWithText (R"({"huge": 1e300, "below": -1e19, "half": 2.5, "big": 1e18, "int64": 5000000000})"));
    JsonFile json (f);
    EXPECT_EQ (json.getInt ("/huge", 7), 7);
    EXPECT_EQ (json.getInt64 ("/huge", 9), 9);
    // The lower bound counts too: -1e19 lies below the smallest int64, about -9.22e18.
    EXPECT_EQ (json.getInt64 ("/below", 9), 9);
    // The same number is judged per getter: 1e18 is too large for an int, but fits an int64 and
    // comes back exactly.
    EXPECT_EQ (json.getInt ("/big", 7), 7);
    EXPECT_EQ (json.getInt64 ("/big", 9), 1000000000000000000LL);
    // A fraction within the range is no reason for the default; it is dropped.
    EXPECT_EQ (json.getInt ("/half", 7), 2);
    EXPECT_EQ (json.getInt64 ("/int64", 9), 5000000000LL);
    EXPECT_EQ (json.getInt ("/int64", 7), 7); // truncated to 705032704 before
}

TEST (JsonFile, NumbersInTextReadAsTheirLeadingIntegerWithinTheType)
{
    // juce::var reads a text as an int with getIntValue (atoi), which cut "4294967297" to
    // 1, and as an int64 with atoll, which read "18446744073709551617" as the largest int64.
    TazuTest::TempFolder temp;
    const auto f = temp / "settings.json";
    ASSERT_TRUE (f.replaceWithText (R"({"n": " 12 px", "min": "-2147483648", "wraps": "4294967297",)"
                                    R"( "huge64": "18446744073709551617", "min64": "-9223372036854775808",)"
                                    R"( "on": "yes", "one": "1", "off": "0", "word": "no", "wrapsToZero": "4294967296"})"));
    JsonFile json (f);
    // A 7 or a 9 here means that the getter gave its default. Leading blanks and trailing text are
    // ignored, so " 12 px" is 12, and a text without digits is 0, not the default. The limits
    // themselves are still in range: "-2147483648" reads as an int, while "4294967297", which is
    // 2^32 + 1, only reads as an int64.
    const struct
    {
        const char* path;
        int asInt;
        juce::int64 asInt64;
    } numbers[] = {
        { "/n", 12, 12 },
        { "/min", std::numeric_limits<int>::min(), -2147483648LL },
        { "/wraps", 7, 4294967297LL },
        { "/huge64", 7, 9 },
        { "/min64", 7, std::numeric_limits<juce::int64>::min() },
        { "/word", 0, 0 },
    };
    for (const auto& c : numbers)
    {
        SCOPED_TRACE (c.path);
        EXPECT_EQ (json.getInt (c.path, 7), c.asInt);
        EXPECT_EQ (json.getInt64 (c.path, 9), c.asInt64);
    }

    // As flags, "yes" is true although it has no digits, while "no" is false. Numeric text is true
    // when it is not zero, including negative values.
    const struct
    {
        const char* path;
        bool value;
    } flags[] = {
        { "/on", true },
        { "/one", true },
        { "/off", false },
        { "/word", false },
        { "/min", true },
    };
    for (const auto& c : flags)
    {
        SCOPED_TRACE (c.path);
        // The default is the opposite of the expected value, so falling back to it fails the
        // check.
        EXPECT_EQ (json.getBool (c.path, ! c.value), c.value);
    }
    // Beyond int the text is no flag: the default, where it read as 0 before.
    EXPECT_TRUE (json.getBool ("/wrapsToZero", true));
    // Asked with both defaults, because a single call could not tell the default from a fixed
    // answer.
    EXPECT_FALSE (json.getBool ("/wrapsToZero", false));
}

TEST (JsonFile, LoadsCommentedFilesAndKeepsSlashesInStrings)
{
    TazuTest::TempFolder temp;
    const auto f = temp / "settings.json";
    ASSERT_TRUE (f.replaceWithText ("// settings\r\n{\r\n  \"url\": \"https://x//y\", /* inline */\r\n"
                                    "  \"pattern\": \"/*.txt\",\r\n  \"quote\": \"say \\\"//hi\\\"\" // end\r\n}\r\n"));
    JsonFile json (f);
    EXPECT_EQ (json.getString ("/url", {}), "https://x//y");
    EXPECT_EQ (json.getString ("/pattern", {}), "/*.txt");
    EXPECT_EQ (json.getString ("/quote", {}), "say \"//hi\"");
}

TEST (JsonFile, SaveCreatesFoldersAndWritesCrlfTwoSpaceUtf8WithoutBom)
{
    TazuTest::TempFolder temp;
    const auto f = temp / "a/b/c/settings.json";
    JsonFile json (f);
    // The data starts empty, so setting the nested path also has to create the "formats" object.
    ASSERT_TRUE (setValueAtPath (json.data, "/formats/vst3", true));
    // The literal is split because a hex escape takes in every hex digit that follows: joined up,
    // the "e" would become part of \x9f.
    json.setStdString ("/name", "Gr\xc3\xbc\xc3\x9f"
                                "e");
    ASSERT_TRUE (json.save());

    // Compared as whole content, which also rules out a byte order mark at the start and a line
    // break at the end.
    EXPECT_EQ (bytesOf (f), juce::String::fromUTF8 ("{\r\n  \"formats\": {\r\n    \"vst3\": true\r\n  },\r\n"
                                                    "  \"name\": \"Gr\xc3\xbc\xc3\x9f"
                                                    "e\"\r\n}"));
    JsonFile again (f);
    EXPECT_TRUE (again.getBool ("/formats/vst3", false));
    EXPECT_EQ (again.getStdString ("/name", ""), "Gr\xc3\xbc\xc3\x9f"
                                                 "e");
}

TEST (JsonFile, TypedGettersUseDefaultsAndTheConversionsOfVar)
{
    TazuTest::TempFolder temp;
    const auto f = temp / "s.json";
    ASSERT_TRUE (f.replaceWithText (R"({"off": false, "nothing": null, "n": 7, "big": 1700000000123, "s": "text"})"));
    JsonFile json (f);

    EXPECT_FALSE (json.getBool ("/off", true));
    EXPECT_TRUE (json.getBool ("/missing", true));
    EXPECT_FALSE (json.getBool ("/nothing", true)); // null reads as void, not as the default
    EXPECT_EQ (json.getInt ("/n", 0), 7);
    EXPECT_EQ (json.getInt ("/missing", -3), -3);
    EXPECT_EQ (json.getInt64 ("/big", 0), 1700000000123LL);
    // 2^40 does not fit an int, so a default passed through one would come back changed.
    EXPECT_EQ (json.getInt64 ("/missing", 1LL << 40), 1LL << 40);
    EXPECT_EQ (json.getString ("/s", "d"), "text");
    EXPECT_EQ (json.getString ("/n", "d"), "7");
    EXPECT_EQ (json.getStdString ("/missing", "fallback"), "fallback");
    EXPECT_EQ (json.getString ("", "d"), "d");
}

TEST (JsonFile, ShorterContentLeavesNoTailAndClearWritesAnEmptyObject)
{
    TazuTest::TempFolder temp;
    const auto f = temp / "s.json";
    {
        // A first object leaves a long file on disk, for the shorter saves below to replace.
        JsonFile json (f);
        json.data = bigDocument();
        ASSERT_TRUE (json.save());
    }
    JsonFile json (f);
    // Drops the loaded keys from memory, so that the next save writes just the one value set after
    // it.
    json.clear();
    setValueAtPath (json.data, "/x", 1);
    ASSERT_TRUE (json.save());
    EXPECT_EQ (bytesOf (f), "{\r\n  \"x\": 1\r\n}");
    json.clear();
    ASSERT_TRUE (json.save());
    EXPECT_EQ (bytesOf (f), "{}");

    // Only an object may be the root: saving an array fails and leaves the file as it was.
    json.data = juce::var (juce::Array<juce::var> { 1 });
    EXPECT_FALSE (json.save());
    EXPECT_EQ (bytesOf (f), "{}");
}

TEST (FileWrites, ZeroBytesLeaveAnEmptyFileAndTextIsWrittenAsGiven)
{
    TazuTest::TempFolder temp;
    const auto f = temp / "data.bin";
    ASSERT_TRUE (f.replaceWithText ("old content"));
    // A null pointer is accepted with a size of 0; the old content goes, but the file itself
    // stays.
    ASSERT_TRUE (writeDataInPlace (f, nullptr, 0));
    EXPECT_TRUE (f.existsAsFile());
    EXPECT_EQ (f.getSize(), 0);

    // The lone \n and the \r\n both have to survive, so no line ending is converted with these
    // arguments.
    ASSERT_TRUE (writeTextInPlace (f, "a\nb\r\n", false, false, nullptr));
    EXPECT_EQ (bytesOf (f), "a\nb\r\n");

    juce::MemoryBlock block ("xyz", 3);
    // The file does not exist yet, so the write has to create it.
    ASSERT_TRUE (writeDataInPlace (temp / "new.bin", block));
    EXPECT_EQ (bytesOf (temp / "new.bin"), "xyz");
    // Missing parent folders are not created here, unlike in JsonFile::save; the write reports
    // failure instead.
    EXPECT_FALSE (writeDataInPlace (temp / "no/such/folder/x", block));
}
