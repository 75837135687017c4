// The service's Authenticode signatures checked by a verifier that is not ours
// (osslsigncode), with the chain to the test CA that the Windows tests trust: the check
// Wine's WinVerifyTrust leaves out.
#include "lib/Authenticode.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using TazuService::AuthenticodeSigner;

namespace
{
// PE fields are little-endian whatever the host's byte order: 0x8664 is stored as 64 86. The
// string must already reach past at + 1, as nothing here makes it grow.
void putU16 (std::string& d, size_t at, uint16_t v)
{
    d[at] = (char) (v & 0xff);
    d[at + 1] = (char) (v >> 8);
}

void putU32 (std::string& d, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        d[at + (size_t) i] = (char) ((v >> (8 * i)) & 0xff);
}

/** The headers of a 64-bit PE image with no sections, then the payload. */
std::string peImage (const std::string& payload)
{
    // The optional header follows the 4-byte signature and the 20-byte file header, so it starts
    // at 64 + 24 = 88. With its 240 bytes the headers end at 328, where the payload begins.
    constexpr size_t pe = 0x40, optional = pe + 24, optionalSize = 240;
    std::string d (optional + optionalSize, '\0');
    d[0] = 'M';
    d[1] = 'Z';
    putU32 (d, 0x3c, (uint32_t) pe);
    // The length is given because the literal holds zero bytes, at which a plain C string would
    // end.
    d.replace (pe, 4, std::string ("PE\0\0", 4));
    putU16 (d, pe + 4, 0x8664); // machine
    putU16 (d, pe + 20, (uint16_t) optionalSize); // optional header size
    putU16 (d, pe + 22, 0x22); // executable, large addresses
    putU16 (d, optional, 0x20b); // PE32+
    putU32 (d, optional + 32, 0x1000); // section alignment
    putU32 (d, optional + 36, 0x200); // file alignment
    putU32 (d, optional + 56, 0x1000); // image size
    putU32 (d, optional + 60, (uint32_t) d.size()); // header size
    putU16 (d, optional + 68, 3); // console subsystem
    // 16 entries of 8 bytes fill the 128 bytes after offset 112, which completes the 240. They
    // stay zero, so the image starts without a certificate entry.
    putU32 (d, optional + 108, 16); // data directories
    return d + payload;
}

struct Verified
{
    int exitCode;
    std::string output;
};

Verified osslsigncodeVerify (const std::filesystem::path& file, const std::string& ca)
{
    // The quotes keep paths with spaces whole, but a path must not itself contain a single quote.
    // 2>&1 adds the verifier's error text to the output shown on failure.
    const auto command = std::string (TAZU_OSSLSIGNCODE) + " verify -CAfile '" + ca + "' -in '" + file.string() + "' 2>&1";
    FILE* pipe = popen (command.c_str(), "r");
    if (pipe == nullptr)
        return { -1, "not started" };
    std::string output;
    char buffer[4096];
    for (size_t n; (n = fread (buffer, 1, sizeof buffer, pipe)) > 0;)
        output.append (buffer, n);
    const int status = pclose (pipe);
    // -1 stands for a run that did not end normally, which keeps it apart from the verifier's own
    // exit codes.
    return { WIFEXITED (status) ? WEXITSTATUS (status) : -1, output };
}
} // namespace

TEST (AuthenticodeSigner, AnIndependentVerifierAcceptsTheSignatureOnlyWithItsChainAndDigest)
{
    if (std::string (TAZU_OSSLSIGNCODE).empty())
        GTEST_SKIP() << "osslsigncode was not found when the build was configured";

    const auto image = peImage ("{\"note\":\"signed\"}");
    ASSERT_TRUE (AuthenticodeSigner::isPeImage (image));
    const auto signer = AuthenticodeSigner::fromPemFiles (TAZU_CODE_SIGNING_CERT, TAZU_CODE_SIGNING_KEY, TAZU_CODE_SIGNING_CA);
    ASSERT_TRUE (signer.isValid());
    const auto signedImage = signer.sign (image);
    ASSERT_FALSE (signedImage.empty());

    auto altered = signedImage;
    // Both words have six letters, so the length and all offsets stay the same and only the
    // content changes.
    altered.replace (altered.rfind ("signed"), 6, "edited");
    const auto stranger = AuthenticodeSigner::generate().sign (image);
    ASSERT_FALSE (stranger.empty());

    const auto temp = std::filesystem::temp_directory_path() / ("tazu-authenticode-" + std::to_string (getpid()));
    std::filesystem::create_directories (temp);
    struct Case
    {
        const char* label;
        // A reference, so the three images must outlive the table.
        const std::string& bytes;
        bool accepted;
    };
    const Case cases[] = {
        { "signed by the test CA's signer", signedImage, true },
        { "one changed byte", altered, false },
        { "a signer the CA never issued", stranger, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        const auto file = temp / "program.exe";
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before the verifier opens it.
        std::ofstream (file, std::ios::binary | std::ios::trunc).write (c.bytes.data(), (std::streamsize) c.bytes.size());
        const auto result = osslsigncodeVerify (file, TAZU_CODE_SIGNING_CA);
        // Without this check, a verifier that failed to run would pass as a refusal in the two
        // cases that expect one.
        ASSERT_NE (result.exitCode, -1) << result.output;
        EXPECT_EQ (result.exitCode == 0, c.accepted) << result.output;
    }
    std::filesystem::remove_all (temp);
}
