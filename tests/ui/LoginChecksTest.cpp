#include "LoginChecks.h"

#include <gtest/gtest.h>

#include <random>
#include <regex>

using namespace Tazu::LoginChecks;

TEST (LoginChecks, EmailTable)
{
    struct Case
    {
        std::string text;
        bool valid;
    };
    const std::vector<Case> cases {
        { "name@example.de", true },
        { "a@b.cd", true },
        { "a@b.c", false }, // one character after the only dot
        { "nameexample.de", false }, // no "@"
        { "@example.de", false }, // nothing before the "@"
        { "name@.de", false }, // nothing between "@" and the dot
        { "", false },
        { "name@mail.example.c", true }, // "mail.example.c": the first dot has enough after it
        { "name@sub.example.com", true },
        { "first last@example.com", true }, // spaces do not make it invalid
        { "a@b@c.de", true }, // nor further "@"
        { "name@example.de\n", false }, // a line break is not matched by "."
        { "na\rme@example.de", false },
        { "@@x.yz", true }, // the second "@" follows a first character
        { "\xc3\xa9@\xc3\xa9.\xc3\xa9", true }, // counted in UTF-8 bytes, as the regex does
    };

    for (const auto& c : cases)
        EXPECT_EQ (isValidEmail (c.text), c.valid) << '"' << c.text << '"';
}

TEST (LoginChecks, EmailScanAgreesWithTheRegexOnRandomStrings)
{
    const std::regex rule (".+?@.+?\\..{2,}", std::regex::ECMAScript | std::regex::nosubs);
    const std::string alphabet = "a@.\n\r b\xc3";
    std::mt19937 random (12345);

    for (int i = 0; i < 40000; ++i)
    {
        std::string s;
        const auto length = random() % 9;
        for (size_t j = 0; j < length; ++j)
            s += alphabet[random() % alphabet.size()];
        ASSERT_EQ (isValidEmail (s), std::regex_match (s, rule)) << '"' << s << '"';
    }
}

TEST (LoginChecks, VeryLongEmailIsCheckedWithoutRecursion)
{
    std::string longName (200000, 'a');
    EXPECT_FALSE (isValidEmail (longName));
    EXPECT_TRUE (isValidEmail (longName + "@example.de"));
    EXPECT_TRUE (isValidEmail (juce::String (longName) + "@" + juce::String (longName) + ".de"));
}

TEST (LoginChecks, PasswordCountsCharacters)
{
    EXPECT_FALSE (isValidPassword ("1234567"));
    EXPECT_TRUE (isValidPassword ("12345678"));
    EXPECT_FALSE (isValidPassword (""));
    // Eight multi-byte characters (16 bytes in UTF-8) and seven of them.
    EXPECT_TRUE (isValidPassword (juce::String (juce::CharPointer_UTF8 ("\xc3\xa4\xc3\xb6\xc3\xbc\xc3\x9f\xc3\xa4\xc3\xb6\xc3\xbc\xc3\x9f"))));
    EXPECT_FALSE (isValidPassword (juce::String (juce::CharPointer_UTF8 ("\xc3\xa4\xc3\xb6\xc3\xbc\xc3\x9f\xc3\xa4\xc3\xb6\xc3\xbc"))));
}
