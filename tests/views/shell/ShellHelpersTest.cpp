/*
 * Checks the shell's text handling through direct calls, with no window and no server: the command
 * line, the password line, action messages, the licence hash and the sign-in texts. The two larger
 * tables each pair a row struct with a parameterised test that parses the row's input and compares
 * the result field by field, so one row pins the whole outcome. The smaller tables are loops
 * inside a single test. Table texts are UTF-8 char data and become juce::String only at the
 * comparison or call.
 */
#include <ActionMessage.h>
#include <CommandLineOptions.h>
#include <MainComponent.h>
#include <SessionTexts.h>

#include <gtest/gtest.h>

#include <sstream>

namespace
{
// Names a row by its position, as in case0 or case7. GoogleTest wants unique names made of plain
// word characters, which the row texts could not give. A row inserted in the middle renumbers the
// ones after it.
auto byIndex = [] (const auto& info)
{ return "case" + std::to_string (info.index); };

//==============================================================================
struct CommandLineCase
{
    std::vector<const char*> parameters;
    // An empty text here counts as no password in the environment: the first row passes "" and
    // expects Source::none.
    const char* environment;
    const char* username;
    const char* password;
    // Compared separately because an empty password alone is ambiguous: the first row ends with ""
    // and none, the "-" row with "" and standardInput.
    CommandLineOptions::PasswordSource source;
    bool unattended;
};

class CommandLine : public testing::TestWithParam<CommandLineCase>
{
};

TEST_P (CommandLine, ReadsNamePasswordAndUnattendedMode)
{
    const auto& c = GetParam();
    juce::StringArray parameters;
    // The UTF-8 pointer states the encoding of the literals, so that the ü of the jürgen row
    // arrives as one character.
    for (auto* p : c.parameters)
        parameters.add (juce::CharPointer_UTF8 (p));

    // The environment's password is handed in as an argument, so a row does not depend on the
    // variables of the process running the tests.
    const auto options = CommandLineOptions::parse (parameters, juce::CharPointer_UTF8 (c.environment));
    EXPECT_EQ (options.username, juce::String (juce::CharPointer_UTF8 (c.username)));
    EXPECT_EQ (options.password, juce::String (juce::CharPointer_UTF8 (c.password)));
    EXPECT_EQ (options.passwordSource, c.source);
    EXPECT_EQ (options.unattended, c.unattended);
}

using Source = CommandLineOptions::PasswordSource;
// The quote rows show that the marks go even when unpaired: "half with only its opening mark gives
// half, and a single mark gives an empty name. The "-" row carries "env" as well and still expects
// an empty password, since the dash outranks the environment and parsing does not read the line
// itself.
INSTANTIATE_TEST_SUITE_P (
    Table,
    CommandLine,
    testing::Values (
        CommandLineCase { {}, "", "", "", Source::none, false },
        CommandLineCase { { "--install_all", "--username", "u@x.example", "--password", "pw" }, "", "u@x.example", "pw", Source::argument, true },
        CommandLineCase { { "--username", "\"u@x.example\"" }, "", "u@x.example", "", Source::none, false },
        CommandLineCase { { "--username", "'u@x.example'" }, "", "u@x.example", "", Source::none, false },
        CommandLineCase { { "--username", "\"half" }, "", "half", "", Source::none, false },
        CommandLineCase { { "--username", "\"" }, "", "", "", Source::none, false },
        CommandLineCase { { "--password", "\"p w\"" }, "", "", "p w", Source::argument, false },
        // A value is never read as an option, and a name without a value is ignored.
        CommandLineCase { { "--username", "--install_all" }, "", "--install_all", "", Source::none, false },
        CommandLineCase { { "--install_all", "--username" }, "", "", "", Source::none, true },
        CommandLineCase { { "--password" }, "env", "", "env", Source::environment, false },
        // Names are case-sensitive; other parameters are ignored.
        CommandLineCase { { "--USERNAME", "u", "--Install_All", "-x", "--elevatedsession" }, "", "", "", Source::none, false },
        // The password from standard input, or from the environment unless one is given.
        CommandLineCase { { "--password", "-" }, "env", "", "", Source::standardInput, false },
        CommandLineCase { { "--username", "u" }, "secret", "u", "secret", Source::environment, false },
        CommandLineCase { { "--password", "given" }, "env", "", "given", Source::argument, false },
        CommandLineCase { { "--username", "jürgen@x.example" }, "", "jürgen@x.example", "", Source::none, false }),
    byIndex);

// The reader takes a stream, so a string stream can play standard input. Reading is a separate
// step from parse, which only reports that the password has to come from there.
TEST (CommandLinePassword, OneLineOfStandardInputWithoutItsLineEnd)
{
    struct Case
    {
        std::string input;
        const char* password;
    };
    // Reading stops at the first line feed and a carriage return before it goes too:
    // "secret\r\nsecond line\n" gives "secret". Input that ends without a line feed counts as a
    // full line, and empty input gives an empty password. In the last row the bytes c3 a4 become
    // one character and the inner space stays.
    for (const auto& c : { Case { "secret\n", "secret" },
                           Case { "secret\r\nsecond line\n", "secret" },
                           Case { "no line end", "no line end" },
                           Case { "", "" },
                           Case { "p\xc3\xa4ss word\n", "p\xc3\xa4ss word" } })
    {
        std::istringstream input (c.input);
        EXPECT_EQ (CommandLineOptions::readPasswordLine (input), juce::String (juce::CharPointer_UTF8 (c.password))) << c.input;
    }
}

//==============================================================================
struct ActionCase
{
    const char* message;
    ActionMessage::Kind kind;
    // The defaults from here on let a row without a payload name just its message and kind. They
    // are compared as well, so such a row also demands that the parser leaves these fields empty.
    // Rows are filled by position, so the order of the fields matters.
    const char* folder = "";
    const char* text = "";
    const char* label = "";
    double value = 0.0;
    bool failed = false;
};

class ActionMessages : public testing::TestWithParam<ActionCase>
{
};

TEST_P (ActionMessages, AreTakenApartInTheDispatchOrder)
{
    const auto& c = GetParam();
    // The second folder is the beginning of the third and is listed before it, so taking the first
    // match would fail: "/mnt/a:b/Tazu/Deep:text" would leave "/Deep:text" behind the shorter
    // folder. Both hold a colon, which a plain split at the first colon would cut.
    const juce::StringArray knownFolders { "/home/u/Tazu/Welko library", "/mnt/a:b/Tazu", "/mnt/a:b/Tazu/Deep" };
    const auto m = ActionMessage::parse (juce::CharPointer_UTF8 (c.message), knownFolders);
    EXPECT_EQ (m.kind, c.kind);
    EXPECT_EQ (m.folder, juce::String (juce::CharPointer_UTF8 (c.folder)));
    EXPECT_EQ (m.text, juce::String (juce::CharPointer_UTF8 (c.text)));
    EXPECT_EQ (m.label, juce::String (juce::CharPointer_UTF8 (c.label)));
    // NaN equals nothing, itself included, so the "nan" row passes only if the parser turned that
    // text into 0.0.
    EXPECT_DOUBLE_EQ (m.value, c.value);
    EXPECT_EQ (m.failed, c.failed);
}

using Kind = ActionMessage::Kind;
// Plain commands must match to the last character, so "load_data " with a trailing space is
// unknown. Just the leading prefix is taken off: "install:start:a install:start:b" keeps its
// second "install:start:" in the label. A status must be a number as a whole; "0.5x" keeps the
// kind but gives 0.0, not 0.5. A failed verifycontent sets the flag and leaves the folder empty,
// although the message names one.
INSTANTIATE_TEST_SUITE_P (
    Table,
    ActionMessages,
    testing::Values (
        ActionCase { "show_login", Kind::showLogin },
        ActionCase { "hide_login", Kind::hideLogin },
        ActionCase { "logout", Kind::logout },
        ActionCase { "load_data", Kind::loadData },
        ActionCase { "load_data ", Kind::unknown },
        ActionCase { "Show_login", Kind::unknown },
        ActionCase { "", Kind::unknown },
        ActionCase { "verifycontent:ok", Kind::verifyContent },
        ActionCase { "verifycontent:fail: /home/u/Tazu/Welko library", Kind::verifyContent, "", "", "", 0.0, true },
        // The folder on Windows: its drive colon belongs to it.
        ActionCase { "permission_error:C:\\Tazu\\Welko:Failed to download *X*.\n\nTazu Dorvo can not create files in *C:\\Tazu\\Welko*.", Kind::permissionError, "C:\\Tazu\\Welko", "Failed to download *X*.\n\nTazu Dorvo can not create files in *C:\\Tazu\\Welko*." },
        // A known folder keeps its own colons; the longest known folder wins.
        ActionCase { "permission_error:/mnt/a:b/Tazu:Failed in *x:y*", Kind::permissionError, "/mnt/a:b/Tazu", "Failed in *x:y*" },
        ActionCase { "permission_error:/mnt/a:b/Tazu/Deep:text", Kind::permissionError, "/mnt/a:b/Tazu/Deep", "text" },
        ActionCase { "permission_error:/home/u/Tazu/Welko library:Failed", Kind::permissionError, "/home/u/Tazu/Welko library", "Failed" },
        // An unknown folder ends at its first colon; without one the text is empty.
        ActionCase { "permission_error:/other:text:more", Kind::permissionError, "/other", "text:more" },
        ActionCase { "permission_error:/no/colon", Kind::permissionError, "/no/colon", "" },
        ActionCase { "permission_error:", Kind::permissionError },
        ActionCase { "install:start:Welko 2.4.1", Kind::installStart, "", "", "Welko 2.4.1" },
        ActionCase { "install:start:", Kind::installStart },
        ActionCase { "install:start:a install:start:b", Kind::installStart, "", "", "a install:start:b" },
        ActionCase { "install:finished", Kind::installFinished },
        ActionCase { "install:finished:0", Kind::installFinished },
        ActionCase { "firstrun:start", Kind::firstRunStart },
        ActionCase { "firstrun:end", Kind::firstRunEnd },
        ActionCase { "firstrun:status:0.25", Kind::firstRunStatus, "", "", "", 0.25 },
        ActionCase { "firstrun:status:1", Kind::firstRunStatus, "", "", "", 1.0 },
        ActionCase { "firstrun:status:half", Kind::firstRunStatus },
        ActionCase { "firstrun:status:0.5x", Kind::firstRunStatus },
        ActionCase { "firstrun:status:nan", Kind::firstRunStatus },
        ActionCase { "firstrun:status:", Kind::firstRunStatus },
        ActionCase { "firstrun:startle", Kind::unknown }),
    byIndex);

//==============================================================================
TEST (LicenceHash, IsTheSignedSumOverCodePointsTimes31)
{
    struct Case
    {
        const char* utf8;
        int hash;
    };
    // The sum so far is multiplied by 31 before the next code point is added: "ab" gives 97 * 31 +
    // 98 = 3105, and "a" with the emoji 97 * 31 + 128512 = 131519. Summing bytes instead would
    // turn c3 a9 into 195 * 31 + 169 = 6214 rather than 233.
    for (const auto& c : { Case { "", 0 },
                           Case { "a", 97 },
                           Case { "ab", 3105 },
                           Case { "\xc3\xa9", 233 }, // one code point, two bytes
                           Case { "\xf0\x9f\x98\x80", 128512 }, // outside the BMP: one code point, no surrogates
                           Case { "a\xf0\x9f\x98\x80", 131519 },
                           Case { "Hello, World!", 1498789909 },
                           Case { "zzzzzzzzzzzz", 1097476992 } }) // wraps modulo 2^32
        EXPECT_EQ (MainComponent::eulaHash (juce::CharPointer_UTF8 (c.utf8)), c.hash) << c.utf8;
}

TEST (LicenceHash, TheEmbeddedAgreementIsReadAndOneChangedCharacterChangesIt)
{
    const auto text = MainComponent::eulaText();
    // A fatal check, since the comparisons below would say nothing about the agreement if the text
    // were empty or another one.
    ASSERT_TRUE (text.startsWith ("# Tazu Dorvo End User License Agreement"));
    // Swaps the middle character and keeps the length. The hashes must then differ: the change is
    // scaled by a power of 31, which is odd, so it cannot become zero modulo 2^32.
    const auto changed = text.replaceSection (text.length() / 2, 1, "#");
    // Guards the case in which the middle character is already "#" and nothing would have changed.
    ASSERT_NE (changed, text);
    EXPECT_NE (MainComponent::eulaHash (changed), MainComponent::eulaHash (text));
    EXPECT_EQ (MainComponent::eulaHash (text), MainComponent::eulaHash (juce::String (text.toRawUTF8())));
}

//==============================================================================
TEST (SignInTexts, FormDataAndFailureReasons)
{
    // The flag affects just the arch value, arm or x64; the version text is passed through as
    // given.
    EXPECT_EQ (SessionTexts::signInFormData ("10.0.19045", false), "os=win&os-version=10.0.19045&arch=x64");
    EXPECT_EQ (SessionTexts::signInFormData ("10.0.22631", true), "os=win&os-version=10.0.22631&arch=arm");

    const auto domain = SessionTexts::webDomain();
    // With an empty domain the expected texts below would still match while naming no server.
    ASSERT_TRUE (domain.isNotEmpty());
    using Caller = SessionTexts::Caller;
    // A reason that is given is passed on unchanged for both callers. Without one, the caller
    // decides the wording: the command line gets a lower-case start and no TLS hint even with the
    // flag set, while the form adds the hint only when the flag is true.
    EXPECT_EQ (SessionTexts::failureReason ("The password is not correct.", Caller::form, true), "The password is not correct.");
    EXPECT_EQ (SessionTexts::failureReason ("The password is not correct.", Caller::commandLine, false), "The password is not correct.");
    EXPECT_EQ (SessionTexts::failureReason ({}, Caller::commandLine, true), "unable to connect to " + domain);
    EXPECT_EQ (SessionTexts::failureReason ({}, Caller::form, false), "Unable to connect to " + domain);
    EXPECT_EQ (SessionTexts::failureReason ({}, Caller::form, true),
               "Unable to connect to " + domain + ". You must enable TLS 1.2.\nSee the FAQ at " + domain + "/support for details.");
}
} // namespace
