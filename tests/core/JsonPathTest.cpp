/*
 * Parses JSON text into juce::var trees, reads and changes them through slash-separated paths, and
 * writes them back as text for comparison. Many tests are tables whose rows run through one loop,
 * with the row's input streamed into the failure message. Results are often compared as compact
 * text, so the type of a value and the order of members count as well as its content. No test
 * changes anything that another one reads, so they can run in any order.
 */
#include <JsonFile.h>
#include <Utf8Text.h>

#include <gtest/gtest.h>

using namespace Tazu;

namespace
{
// A broken fixture is reported with its text, but EXPECT lets the test go on with the void value
// that a refused parse leaves. Decoding as UTF-8 is spelled out because juce::String's plain char
// constructor is meant for ASCII.
juce::var parsed (const char* json)
{
    juce::var v;
    EXPECT_TRUE (parseJson (juce::String::fromUTF8 (json), v)) << json;
    return v;
}

// Single-line form, yet with a space after each comma and colon, so expected strings must be
// spelled {"a": 1} and [7, 8]. As text the number 1 and the string "1" differ, which comparing
// juce::var values directly would not show.
juce::String compact (const juce::var& v)
{
    return toJsonText (v, true);
}

// The example document of RFC 6901, section 5.
const char* rfcDocument = R"({
   "foo": ["bar", "baz"],
   "": 0,
   "a/b": 1,
   "c%d": 2,
   "e^f": 3,
   "g|h": 4,
   "i\\j": 5,
   "k\"l": 6,
   " ": 7,
   "m~n": 8
})";
} // namespace

// A failed lookup would print as "missing" in quotes, which no row expects. In a path ~1 stands
// for a slash and ~0 for a tilde, so /a~1b reads member a/b and gives 1.
TEST (JsonPointer, ReadsTheRfcExampleDocument)
{
    const auto doc = parsed (rfcDocument);
    const struct
    {
        const char* pointer;
        const char* expected;
    } cases[] = {
        { "/foo", R"(["bar", "baz"])" },
        { "/foo/0", R"("bar")" },
        { "/", "0" },
        { "/a~1b", "1" },
        { "/c%d", "2" },
        { "/e^f", "3" },
        { "/g|h", "4" },
        { "/i\\j", "5" },
        { "/k\"l", "6" },
        { "/ ", "7" },
        { "/m~0n", "8" },
    };

    for (auto& c : cases)
        EXPECT_EQ (compact (getValueAtPath (doc, c.pointer, "missing")), c.expected) << c.pointer;
}

// Three outcomes are kept apart: the value found, the default in quotes, and void, which prints as
// null.
TEST (JsonPointer, ReadingEdgeCases)
{
    // Member m~1 guards the order of unescaping. In /m~01 the ~1 step must come before the ~0
    // step; the other way round, ~01 would become ~1 and then a slash.
    const auto doc = parsed (R"({"list": [1, 2], "nothing": null, "a": {"": "inner empty"}, "m~1": "tilde one",
                                 "n": 5})");
    const struct
    {
        const char* path;
        const char* expected; // compact JSON of the result; "null" for void
    } cases[] = {
        { "", "\"default\"" }, // empty path: the default
        { "a", "null" }, // no leading slash: void, not the default
        { "/list/-", "\"default\"" }, // one past the end
        { "/list/00", "\"default\"" }, // leading zero
        { "/list/01", "\"default\"" },
        { "/list/-1", "\"default\"" },
        { "/list/1", "2" },
        { "/list/1x", "2" }, // leading decimal integer
        { "/list/18446744073709551617", "\"default\"" }, // beyond int64, not 1 (the digits modulo 2^64)
        { "/list/-9223372036854775808", "\"default\"" },
        { "/list/0/x", "\"default\"" }, // into a number
        { "/list/7/x", "\"default\"" },
        { "/nothing", "null" }, // present as null: void, not the default
        { "/missing", "\"default\"" },
        { "/missing/deeper", "\"default\"" },
        { "/a/", "\"inner empty\"" }, // empty name inside a
        { "/m~01", "\"tilde one\"" }, // ~01 is ~1, not a slash
        { "/n/x", "\"default\"" },
    };

    for (auto& c : cases)
        EXPECT_EQ (compact (getValueAtPath (doc, c.path, "default")), c.expected) << c.path;
}

// Missing members on the way become objects, and so does a null member, but a null array element
// or any other plain value blocks the path. An array takes an index up to its size: with [7, 8],
// index 2 or "-" appends, while 3 would leave a gap and is refused.
TEST (JsonPointer, WritingCreatesMissingObjectsAndRefusesBlockedPaths)
{
    const struct
    {
        const char* before;
        const char* path;
        bool stored;
        const char* after;
    } cases[] = {
        { "{}", "/a/b", true, R"({"a": {"b": 1}})" },
        { R"({"a": 5})", "/a/b", false, R"({"a": 5})" },
        { R"({"a": null})", "/a/b", true, R"({"a": {"b": 1}})" },
        { R"({"a": "s"})", "/a/b/c", false, R"({"a": "s"})" },
        { "{}", "/m~1n", true, R"({"m/n": 1})" },
        { "{}", "/m~0n", true, R"({"m~n": 1})" },
        { "{}", "/m~01", true, R"({"m~1": 1})" },
        { "{}", "/", true, R"({"": 1})" },
        { R"({"a": {}})", "/a/", true, R"({"a": {"": 1}})" },
        { R"({"a": [true]})", "/a", true, R"({"a": 1})" },
        { R"({"list": [7, 8]})", "/list/2", true, R"({"list": [7, 8, 1]})" },
        { R"({"list": [7, 8]})", "/list/-", true, R"({"list": [7, 8, 1]})" },
        { R"({"list": [7, 8]})", "/list/0", true, R"({"list": [1, 8]})" },
        { R"({"list": [7, 8]})", "/list/3", false, R"({"list": [7, 8]})" },
        { R"({"list": [7, 8]})", "/list/01", false, R"({"list": [7, 8]})" },
        { R"({"list": [7, 8]})", "/list/-1", false, R"({"list": [7, 8]})" },
        { R"({"list": [7, 8]})", "/list/-/x", false, R"({"list": [7, 8]})" },
        { R"({"list": [7, 8]})", "/list/5/x", false, R"({"list": [7, 8]})" },
        { R"({"list": [{}, 8]})", "/list/0/x", true, R"({"list": [{"x": 1}, 8]})" },
        { R"({"list": [null]})", "/list/0/x", false, R"({"list": [null]})" },
        { "{}", "", false, "{}" },
        { "{}", "a", false, "{}" },
    };

    for (auto& c : cases)
    {
        // Each row needs a fresh document because the write changes it in place. The text is
        // compared for refused rows too, so a write that fails halfway and leaves new objects
        // behind would show.
        auto doc = parsed (c.before);
        EXPECT_EQ (setValueAtPath (doc, c.path, 1), c.stored) << c.before << " " << c.path;
        EXPECT_EQ (compact (doc), c.after) << c.before << " " << c.path;
    }

    // A root that is a plain number is not turned into an object to make room for the member.
    juce::var number (5);
    EXPECT_FALSE (setValueAtPath (number, "/x", 1));
}

// Copying a juce::var that holds an object copies a counted pointer, not the members. Writing /c
// through the copy therefore shows up in the document; code that needs an independent value has to
// clone it.
TEST (JsonPointer, CopiedNestedValuesShareTheDocument)
{
    auto doc = parsed (R"({"a": {"b": 1}})");
    auto inner = getValueAtPath (doc, "/a", {});
    ASSERT_TRUE (setValueAtPath (inner, "/c", 2));
    EXPECT_EQ (compact (doc), R"({"a": {"b": 1, "c": 2}})");
}

// Comment marks count only outside strings, so the scanner must know where a string ends. In
// "a\\"//c the two backslashes form a pair, the next quote closes the string and //c goes. Lone
// slashes and stars are ordinary text, and removing a block puts no space in its place.
TEST (JsonComments, StrippedPerStateTable)
{
    const struct
    {
        const char* in;
        const char* out;
    } cases[] = {
        { "{\"a\": 1}", "{\"a\": 1}" },
        { "{\"a\": 1} // trailing", "{\"a\": 1} " },
        { "{// note\r\n\"a\": 1}", "{\n\"a\": 1}" }, // CR dropped, LF kept
        { "{/* one\nblock\n*/\"a\": 1}", "{\"a\": 1}" }, // no line breaks left behind
        { "{\"u\": \"http://x/*y*/\"}", "{\"u\": \"http://x/*y*/\"}" },
        { "{\"q\": \"a\\\"//b\"} //c", "{\"q\": \"a\\\"//b\"} " }, // escaped quote does not end the string
        { "{\"q\": \"a\\\\\"//c\n}", "{\"q\": \"a\\\\\"\n}" }, // escaped backslash does not escape the quote
        { "{\"a\": 1 /* open", "{\"a\": 1 " }, // unclosed block runs to the end
        { "{\"s\": \"open // never closed", "{\"s\": \"open // never closed" },
        { "a/b*c/", "a/b*c/" },
        { "x/**/y", "xy" },
        { "\"é\" // ü\n", "\"é\" \n" },
    };

    for (auto& c : cases)
        EXPECT_EQ (stripJsonComments (juce::String::fromUTF8 (c.in)), juce::String::fromUTF8 (c.out)) << c.in;
}

TEST (JsonIteration, WalksArraysAndObjectsInOrder)
{
    // An object's key is its name and prints in quotes; an array's key is the index and prints
    // bare. The joined text therefore shows the key's type along with the order.
    auto collect = [] (const juce::var& v)
    {
        juce::StringArray items;
        for (auto it = VarIterator::begin (v); it != VarIterator::end (v); ++it)
        {
            const auto [key, value] = *it;
            items.add (compact (key) + "=" + compact (value));
        }
        return items.joinIntoString (",");
    };

    // Plain values behave like empty containers: begin already equals end.
    EXPECT_EQ (collect (juce::var (5)), "");
    EXPECT_EQ (collect (juce::var ("text")), "");
    EXPECT_EQ (collect (parsed (R"({"x": 1, "y": 2})")), "\"x\"=1,\"y\"=2");
    EXPECT_EQ (collect (parsed ("[7, 8]")), "0=7,1=8");
    EXPECT_EQ (collect (parsed ("{}")), "");
    EXPECT_EQ (collect (parsed ("[]")), "");

    int count = 0;
    // The parsed document is a temporary, which a range-for does not keep alive before C++23, so
    // what iterate returns has to hold on to the document itself.
    for (auto [key, value] : iterate (parsed (R"({"b": 1, "a": 2})")))
        count += (int) value;
    EXPECT_EQ (count, 3);
}

TEST (JsonText, ParsesWhatJuceSevenCannot)
{
    juce::var v;
    ASSERT_TRUE (parseJson (R"({"": 1, "emoji": "\ud83d\ude00", "nul": "a\u0000b", "big": 12345678901234, "i": -7,
                               "d": 2.5e3, "t": true, "n": null})",
                            v));
    // The path "/" names the member whose name is empty, not the root.
    EXPECT_EQ ((int) getValueAtPath (v, "/", {}), 1);
    EXPECT_EQ (getValueAtPath (v, "/emoji", {}).toString(), juce::String::fromUTF8 ("\xf0\x9f\x98\x80"));
    // A juce::String ends at a NUL, so the escaped one arrives as U+FFFD. The literal is split
    // because b is a hex digit and would otherwise be read as part of the \xbd escape.
    EXPECT_EQ (getValueAtPath (v, "/nul", {}).toString(), juce::String::fromUTF8 ("a\xef\xbf\xbd"
                                                                                  "b"));
    // Whole numbers beyond 32 bits become int64 rather than double, which keeps their digits
    // exact.
    EXPECT_TRUE (getValueAtPath (v, "/big", {}).isInt64());
    EXPECT_EQ ((juce::int64) getValueAtPath (v, "/big", {}), 12345678901234LL);
    EXPECT_TRUE (getValueAtPath (v, "/i", {}).isInt());
    EXPECT_TRUE (getValueAtPath (v, "/d", {}).isDouble());
    EXPECT_TRUE (getValueAtPath (v, "/n", 3).isVoid());
}

TEST (JsonText, RefusesBrokenText)
{
    for (auto* text : { "", "{", "{\"a\": }", "[1,]", "{\"a\" 1}", "{} x", "01", "\"unterminated", "tru", "{'a': 1}", "\"bad \\x escape\"" })
    {
        // Starting from 1 proves that a refusal resets the result to void instead of leaving the
        // old value.
        juce::var v (1);
        juce::String error;
        EXPECT_FALSE (parseJson (text, v, &error)) << text;
        EXPECT_TRUE (v.isVoid()) << text;
        EXPECT_TRUE (error.isNotEmpty()) << text;
    }

    // The brackets balance, so only the nesting depth can cause the refusal. A parser that
    // recursed without a limit could run out of stack here.
    const auto deep = juce::String::repeatedString ("[", 100000) + juce::String::repeatedString ("]", 100000);
    EXPECT_TRUE (parseJson (deep).isVoid());
}

// Pins the layout byte for byte: two spaces per level, empty containers on one line, é written as
// itself, slashes unescaped and no line break at the end.
TEST (JsonText, WritesMultiLineCrlfUtf8WithBoundedDecimals)
{
    auto doc = parsed (R"({"a": {"b": [1, "x"], "e": {}, "l": []}, "s": "é\"\\\n\t\u0001/"})");
    EXPECT_EQ (toJsonText (doc),
               juce::String::fromUTF8 ("{\r\n"
                                       "  \"a\": {\r\n"
                                       "    \"b\": [\r\n"
                                       "      1,\r\n"
                                       "      \"x\"\r\n"
                                       "    ],\r\n"
                                       "    \"e\": {},\r\n"
                                       "    \"l\": []\r\n"
                                       "  },\r\n"
                                       "  \"s\": \"\xc3\xa9\\\"\\\\\\n\\t\\u0001/\"\r\n"
                                       "}"));

    // Whole doubles keep ".0", so 5.0 does not read back as an integer. Decimals stop at 15
    // places, which gives 1/3 fifteen threes; infinity has no JSON form and becomes null.
    const struct
    {
        juce::var value;
        const char* text;
    } numbers[] = {
        { 0.1, "0.1" },
        { 5.0, "5.0" },
        { -2.5, "-2.5" },
        { 1.0e-20, "1e-20" },
        { 1.0e300, "1e+300" },
        { 1.0 / 3.0, "0.333333333333333" },
        { 1.0 + 1.0e-15 * 2.0, "1.000000000000002" },
        { std::numeric_limits<double>::infinity(), "null" },
        { juce::var ((juce::int64) 1700000000123LL), "1700000000123" },
        { juce::var (-42), "-42" },
        { juce::var(), "null" },
        { juce::var (true), "true" },
    };
    for (auto& n : numbers)
        EXPECT_EQ (toJsonText (n.value), n.text);
}

TEST (JsonText, WrittenTextReadsBackToTheSameDocument)
{
    const auto doc = parsed (rfcDocument);
    juce::var again;
    ASSERT_TRUE (parseJson (toJsonText (doc), again));
    EXPECT_EQ (compact (again), compact (doc));
    // The sum is 0.30000000000000004 as a double. Its stray digit lies beyond the 15th place, so
    // writing and reading back need not restore a double bit for bit.
    EXPECT_EQ (toJsonText (juce::var (0.1 + 0.2)), "0.3"); // at most 15 decimal places
}

TEST (JsonText, RefusesNumbersAndCharactersThatWouldReadAsSomethingElse)
{
    // Each was accepted before: the number as 0, the raw characters as text, the NUL as
    // the end of the text.
    const std::string refused[] = {
        "[1e400]",
        "[-1e400]",
        "{\"SIZE\": 1e400}",
        "[123456789e99999]",
        "[\"a\tb\"]",
        "[\"a\nb\"]",
        "{\"a\x01\": 1}",
        std::string ("[1]\0garbage", 11),
        std::string ("123\0", 4),
    };
    // The two entries with a NUL carry explicit lengths, since std::string would otherwise stop
    // there: "[1]", the NUL and "garbage" make 3 + 1 + 7 = 11 bytes.
    for (const auto& bytes : refused)
    {
        SCOPED_TRACE (bytes);
        juce::var v (1);
        juce::String error;
        // The conversion has to keep a trace of the NUL. If the text simply ended there, "123"
        // would parse as a number.
        EXPECT_FALSE (parseJson (Utf8Text::toString (bytes), v, &error));
        EXPECT_TRUE (v.isVoid());
        EXPECT_TRUE (error.isNotEmpty());
    }

    // Too small for a double is still a number: zero.
    const auto small = parsed ("[1e-400, -0.00000e-99999, 2.5e-10]");
    EXPECT_EQ ((double) small[0], 0.0);
    EXPECT_EQ ((double) small[1], 0.0);
    EXPECT_EQ ((double) small[2], 2.5e-10);
    // Close to the largest double, about 1.8e308, and must still pass the range check that refuses
    // 1e400.
    EXPECT_EQ ((double) parsed ("[1.7e308]")[0], 1.7e308);
}

TEST (JsonText, MalformedUtf8InNamesAndValuesBecomesTheReplacementCharacter)
{
    // juce::Identifier's pool compared the malformed name equal to "a$": one member, 2.
    const std::string bytes = "{\"a$\":1,\"a\xa4\":2,\"v\":\"x\xe2\x82\"}";
    // Byte a4 cannot start a character, and e2 82 is a three-byte character cut short; each
    // becomes one U+FFFD. Both conversions from bytes must lead to the same members.
    for (const auto& text : { Utf8Text::toString (bytes), juce::String::fromUTF8 (bytes.data(), (int) bytes.size()) })
    {
        juce::var v;
        ASSERT_TRUE (parseJson (text, v));
        // The reference points into the object that v owns, so v has to stay alive while it is
        // used.
        auto& members = v.getDynamicObject()->getProperties();
        ASSERT_EQ (members.size(), 3);
        EXPECT_EQ (members.getName (0).toString(), "a$");
        EXPECT_EQ ((int) members.getValueAt (0), 1);
        EXPECT_EQ (members.getName (1).toString(), juce::String::fromUTF8 ("a\xef\xbf\xbd"));
        EXPECT_EQ ((int) members.getValueAt (1), 2);
        EXPECT_EQ (members.getValueAt (2).toString(), juce::String::fromUTF8 ("x\xef\xbf\xbd"));
    }
}
