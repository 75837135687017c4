/*
 * Checks how Windows command lines are split and quoted, how a signature appended to a file is
 * judged, and how a child process is started and its end reported. The command-line tests work on
 * strings alone. The signature test generates fresh Ed25519 keys with OpenSSL and signs in memory,
 * so no key is stored with the tests. The runner test writes a small shell script and looks at
 * what it received and how it ended.
 */
#include <platform/CodeSignature.h>
#include <platform/ProcessRunner.h>
#include <platform/WindowsCommandLine.h>

#include <TestEnvironment.h>

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <memory>

TEST (WindowsCommandLine, SplitsByTheWindowsRules)
{
    struct Case
    {
        const char* line;
        std::vector<juce::String> args;
    };
    // The first word is the program and follows a simpler rule than the rest: quotes enclose it
    // and a backslash is an ordinary character. In the raw strings the outer quotes and
    // parentheses belong to C++, not to the command line.
    const Case cases[] = {
        { R"("C:\Program Files\Setup.exe" /verysilent /sp-)", { R"(C:\Program Files\Setup.exe)", "/verysilent", "/sp-" } },
        { R"(C:\a\b.exe x)", { R"(C:\a\b.exe)", "x" } },
        { R"("p" /DIR="C:\Program Files\VSTPlugins" /COMPONENTS="vst3,aax")", { "p", R"(/DIR=C:\Program Files\VSTPlugins)", "/COMPONENTS=vst3,aax" } },
        { R"("p" /COMPONENTS="")", { "p", "/COMPONENTS=" } },
        { R"("p" "")", { "p", "" } },
        { "\"p\"  a\t\tb  ", { "p", "a", "b" } },
        { R"("p" a\\\"b)", { "p", R"(a\"b)" } }, // 2n+1 backslashes: n and a literal quote
        { R"("p" "a\\" b)", { "p", R"(a\)", "b" } }, // 2n backslashes: n, the quote closes
        { R"("p" a\\b c\)", { "p", R"(a\\b)", R"(c\)" } }, // backslashes without a quote stay
        { R"("p" "a""b c")", { "p", R"(a"b)", R"(c)" } }, // "" inside quotes: a quote, quoting ends
        { R"("p" /DIR="C:\VST\\")", { "p", R"(/DIR=C:\VST\)" } },
        { R"("C:\odd\"x y)", { R"(C:\odd\)", "x", "y" } }, // no escapes in the program name
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.line);
        const auto split = Tazu::splitWindowsCommandLine (c.line);
        // Stops here on a wrong count, so the loop below does not index past the end of the split.
        ASSERT_EQ (split.size(), (int) c.args.size()) << split.joinIntoString ("|");
        for (size_t i = 0; i < c.args.size(); ++i)
            EXPECT_EQ (split[(int) i], c.args[i]);
    }
}

TEST (WindowsCommandLine, QuotedArgumentsSurviveTheSplit)
{
    for (const juce::String folder : { "C:\\Plug Ins", "C:\\VST\\", "C:\\VST\\\\", "/home/u/Program Files/VSTPlugins", "" })
    {
        SCOPED_TRACE (folder);
        const auto split = Tazu::splitWindowsCommandLine ("\"p\" /DIR=" + Tazu::quoteWindowsArgument (folder) + " /COMPONENTS=\"vst3\"");
        ASSERT_EQ (split.size(), 3);
        EXPECT_EQ (split[1], "/DIR=" + folder);
        EXPECT_EQ (split[2], "/COMPONENTS=vst3");
    }
}

namespace
{
// A throwaway Ed25519 key pair. The private half stays inside the OpenSSL key, which the
// unique_ptr frees; the public half is kept as 64 hex digits, the form in which the signature
// check takes it.
struct KeyPair
{
    std::string publicHex;
    std::unique_ptr<EVP_PKEY, void (*) (EVP_PKEY*)> key { nullptr, EVP_PKEY_free };

    KeyPair()
    {
        EVP_PKEY* made = nullptr;
        auto* ctx = EVP_PKEY_CTX_new_id (EVP_PKEY_ED25519, nullptr);
        EVP_PKEY_keygen_init (ctx);
        EVP_PKEY_keygen (ctx, &made);
        EVP_PKEY_CTX_free (ctx);
        key.reset (made);
        unsigned char raw[32];
        size_t len = sizeof (raw);
        EVP_PKEY_get_raw_public_key (made, raw, &len);
        // Group size 0 writes the digits without blanks between the bytes.
        publicHex = juce::String::toHexString (raw, (int) len, 0).toStdString();
    }

    // Builds a signed file: the payload, the 64 raw signature bytes and an eight-character marker.
    // The 20-byte payload of the test becomes 20 + 64 + 8 = 92 bytes.
    std::string sign (const std::string& payload) const
    {
        unsigned char sig[64];
        size_t len = sizeof (sig);
        auto* md = EVP_MD_CTX_new();
        // Ed25519 does its own hashing, so no digest is named and the payload is signed in one
        // call instead of in pieces.
        EVP_DigestSignInit (md, nullptr, nullptr, nullptr, key.get());
        EVP_DigestSign (md, sig, &len, (const unsigned char*) payload.data(), payload.size());
        EVP_MD_CTX_free (md);
        return payload + std::string ((const char*) sig, len) + "TAZUSIG1";
    }
};
} // namespace

TEST (CodeSignature, OnlyAnUnchangedPayloadSignedWithTheKeyIsValid)
{
    using R = Tazu::CodeSignature::Result;
    const KeyPair maker, other;
    // The literal is split because the E of ELF is a hex digit and would otherwise be read as part
    // of the \x7f escape.
    const std::string payload = "\x7f"
                                "ELF installer bytes";
    const auto signedFile = maker.sign (payload);

    auto altered = signedFile;
    altered[3] ^= 0x01;
    auto alteredSignature = signedFile;
    // The offset falls within the 64 signature bytes and leaves the marker whole, so the answer
    // has to be invalid and not notSigned.
    alteredSignature[payload.size() + 5] ^= 0x40;

    struct Case
    {
        const char* what;
        std::string bytes;
        std::string key;
        R expected;
    };
    // A file counts as signed only if it has the marker and room for a signature before it; the
    // marker alone is too short. Cutting two hex digits leaves a key of 31 bytes, which is treated
    // like no key at all.
    const Case cases[] = {
        { "signed", signedFile, maker.publicHex, R::valid },
        { "empty payload", maker.sign (""), maker.publicHex, R::valid },
        { "one payload byte changed", altered, maker.publicHex, R::invalid },
        { "signature changed", alteredSignature, maker.publicHex, R::invalid },
        { "another key", other.sign (payload), maker.publicHex, R::invalid },
        { "no trailer", payload, maker.publicHex, R::notSigned },
        { "trailer magic only", "TAZUSIG1", maker.publicHex, R::notSigned },
        { "no key", signedFile, "", R::noKey },
        { "short key", signedFile, maker.publicHex.substr (2), R::noKey },
    };

    TazuTest::TempFolder temp;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The same bytes are judged in memory and from disk, and both ways must agree.
        EXPECT_EQ (Tazu::CodeSignature::checkData (c.bytes.data(), c.bytes.size(), c.key), c.expected);
        const auto file = temp / "installer.exe";
        ASSERT_TRUE (file.replaceWithData (c.bytes.data(), c.bytes.size()));
        EXPECT_EQ (Tazu::CodeSignature::checkFile (file, c.key), c.expected);
    }

    EXPECT_EQ (Tazu::CodeSignature::checkFile (temp / "missing.exe", maker.publicHex), R::unreadable);
    EXPECT_EQ (Tazu::CodeSignature::checkFile (temp.get(), maker.publicHex), R::unreadable);
}

TEST (ProcessRunner, ReportsExitCodesSignalsAndStartFailures)
{
    if ((juce::SystemStats::getOperatingSystemType() & juce::SystemStats::Windows) != 0)
        GTEST_SKIP() << "POSIX shell scripts and signals; the Windows runner is tested by WindowsProcesses";
    TazuTest::TempFolder temp;
    const auto script = temp / "tool";
    // The script stores its arguments beside itself, one per line, then ends itself by a signal if
    // the first is "kill", or else exits with the first as its code, 0 without any. The null line
    // ending keeps the LFs as written; JUCE's default would make them CRLF and spoil the
    // interpreter line.
    ASSERT_TRUE (script.replaceWithText ("#!/bin/sh\n"
                                         "printf '%s\\n' \"$@\" > \"$(dirname \"$0\")/args\"\n"
                                         "[ \"$1\" = kill ] && kill -TERM $$\n"
                                         "exit \"${1:-0}\"\n",
                                         false,
                                         false,
                                         nullptr));
    ASSERT_TRUE (script.setExecutePermission (true));

    auto outcome = Tazu::ProcessRunner::run ({ "/bin/true" });
    EXPECT_TRUE (outcome.started) << outcome.error;
    // A shell in between would split or expand these arguments.
    outcome = Tazu::ProcessRunner::run ({ script.getFullPathName(), "7", "two words", "", "$HOME;`x`" });
    EXPECT_TRUE (outcome.started) << outcome.error;
    EXPECT_TRUE (outcome.exited);
    EXPECT_EQ (outcome.exitCode, 7);
    // Every argument arrives as it is, the empty one too, and nothing is expanded.
    EXPECT_EQ ((temp / "args").loadFileAsString(), "7\ntwo words\n\n$HOME;`x`\n");

    outcome = Tazu::ProcessRunner::run ({ script.getFullPathName() });
    EXPECT_TRUE (outcome.exited);
    EXPECT_EQ (outcome.exitCode, 0);

    // The signal ends the script before its exit line, so there is a signal to report and no exit
    // code.
    outcome = Tazu::ProcessRunner::run ({ script.getFullPathName(), "kill" });
    EXPECT_TRUE (outcome.started);
    EXPECT_FALSE (outcome.exited);
    EXPECT_EQ (outcome.signal, SIGTERM);

    outcome = Tazu::ProcessRunner::run ({ (temp / "missing").getFullPathName() });
    EXPECT_FALSE (outcome.started);
    EXPECT_TRUE (outcome.error.isNotEmpty());

    outcome = Tazu::ProcessRunner::run ({ "tool" }); // no search along PATH
    EXPECT_FALSE (outcome.started);
}
