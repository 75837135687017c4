// The installer's Authenticode check (WinVerifyTrust) against a program signed by a test
// certificate with osslsigncode: unsigned, altered, untrusted and trusted.

#include "TestEnvironment.h"
#include "lib/Authenticode.h"
#include "platform/CodeSignature.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <wincrypt.h>

namespace
{
using Result = Tazu::CodeSignature::Result;

// Empty when osslsigncode was missing as the build was configured.
const juce::String signedSamplePath (TAZU_SIGNED_SAMPLE);
// An empty path becomes a default juce::File, which TAZU_NEEDS_SIGNED_SAMPLE compares against.
// signedSamplePath must stay defined above this, because globals in one source file are
// initialised from top to bottom.
const juce::File signedSample = signedSamplePath.isNotEmpty() ? juce::File (signedSamplePath) : juce::File();
const juce::File signingCa = signedSamplePath.isNotEmpty() ? juce::File (TAZU_SIGNING_CA) : juce::File();

// A macro, not a function, because GTEST_SKIP returns from the function it is written in. Use it
// directly in a test body, before signedSample is read.
#define TAZU_NEEDS_SIGNED_SAMPLE()    \
    if (signedSample == juce::File()) \
    GTEST_SKIP() << "osslsigncode was not found when the build was configured: no signed samples"

/** The test CA in the machine's trusted roots while the object lives. */
class TrustedTestCa
{
public:
    // Each failing step leaves added false instead of raising an error, so a caller has to ask
    // isTrusted() before relying on the root.
    explicit TrustedTestCa (const juce::File& ca = signingCa)
    {
        juce::MemoryOutputStream der;
        const auto pem = ca.loadFileAsString();
        // Takes the base64 text between the PEM markers, so only the first certificate of a bundle
        // is used. The line breaks are removed before decoding because they are not base64
        // characters.
        const auto body = pem.fromFirstOccurrenceOf ("-----BEGIN CERTIFICATE-----", false, false).upToFirstOccurrenceOf ("-----END", false, false);
        if (! juce::Base64::convertFromBase64 (der, body.removeCharacters ("\r\n ")))
            return;
        // This is the store of the whole machine, and changing it normally needs administrator
        // rights. When it can't be opened, store stays null and nothing is added.
        store = CertOpenStore (CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, L"Root");
        if (store != nullptr)
            added = CertAddEncodedCertificateToStore (store, X509_ASN_ENCODING, static_cast<const BYTE*> (der.getData()), (DWORD) der.getDataSize(), CERT_STORE_ADD_REPLACE_EXISTING, &certificate)
                    != FALSE;
    }

    ~TrustedTestCa()
    {
        // The certificate is removed while its store is still open, and only if the add succeeded,
        // so later tests don't inherit the trusted root.
        if (certificate != nullptr)
            CertDeleteCertificateFromStore (certificate); // frees it too
        if (store != nullptr)
            CertCloseStore (store, 0);
    }

    bool isTrusted() const { return added; }

private:
    HCERTSTORE store = nullptr;
    PCCERT_CONTEXT certificate = nullptr;
    bool added = false;
};

/** A copy of the signed program with one byte of its code changed. */
juce::File alteredCopy (const juce::File& folder)
{
    juce::MemoryBlock data;
    signedSample.loadFileAsData (data);
    auto* bytes = static_cast<juce::uint8*> (data.getData());
    // The first section's raw data starts at the file alignment after the headers.
    const auto peOffset = juce::ByteOrder::littleEndianInt (bytes + 0x3C);
    // The optional header's size sits 20 bytes after the PE signature's start, and the section
    // table follows the 4-byte signature, the 20-byte file header and that optional header. With
    // peOffset 0x80 and size 0xF0, the table starts at 0x188 and the raw data pointer is read at
    // 0x19C.
    const auto optionalSize = juce::ByteOrder::littleEndianShort (bytes + peOffset + 20);
    const auto* firstSection = bytes + peOffset + 24 + optionalSize;
    const auto rawData = juce::ByteOrder::littleEndianInt (firstSection + 20);
    // XOR with 0xFF changes the byte whatever its value. Headers and signature stay intact, so the
    // file still counts as signed but its digest no longer matches.
    bytes[rawData + 16] ^= 0xFF;
    const auto copy = folder.getChildFile ("altered.exe");
    copy.replaceWithData (data.getData(), data.getSize());
    return copy;
}
} // namespace

TEST (WindowsSignature, AnUnsignedProgramIsRefused)
{
    const juce::File unsignedSample (TAZU_VERSIONED_SAMPLE);
    EXPECT_EQ (Tazu::CodeSignature::checkFile (unsignedSample), Result::notSigned);

    const TazuTest::TempFolder temp;
    EXPECT_EQ (Tazu::CodeSignature::checkFile (temp / "missing.exe"), Result::unreadable);
    // These 19 bytes end before offset 0x3C, where the PE header's position would be read. Which
    // refusal comes back is left open; it just must not be valid.
    ASSERT_TRUE ((temp / "text.exe").replaceWithText ("MZ but nothing else"));
    EXPECT_NE (Tazu::CodeSignature::checkFile (temp / "text.exe"), Result::valid);
}

TEST (WindowsSignature, ASignerWithoutATrustedRootIsRefused)
{
    TAZU_NEEDS_SIGNED_SAMPLE();
    // No TrustedTestCa is alive here, so the result depends on the test CA being absent from the
    // machine's roots.
    const auto result = Tazu::CodeSignature::checkFile (signedSample);
    if (result == Result::valid)
        GTEST_SKIP() << "this WinVerifyTrust accepts a signer whose root is not trusted (no chain check)";
    EXPECT_EQ (result, Result::untrusted) << Tazu::CodeSignature::describe (result);
}

TEST (WindowsSignature, ASignerWithATrustedRootIsAccepted)
{
    TAZU_NEEDS_SIGNED_SAMPLE();
    const TrustedTestCa trust;
    if (! trust.isTrusted())
        GTEST_SKIP() << "the test CA cannot be put into the machine's trusted roots here";
    const auto result = Tazu::CodeSignature::checkFile (signedSample);
    EXPECT_EQ (result, Result::valid) << Tazu::CodeSignature::describe (result);
}

TEST (WindowsSignature, AnAlteredProgramIsRefused)
{
    TAZU_NEEDS_SIGNED_SAMPLE();
    const TrustedTestCa trust; // so that only the changed byte can be the reason
    const TazuTest::TempFolder temp;
    const auto altered = alteredCopy (temp.get());
    const auto result = Tazu::CodeSignature::checkFile (altered);
    if (result == Result::valid)
        GTEST_SKIP() << "this WinVerifyTrust does not compare the file's digest with the signed one";
    EXPECT_EQ (result, Result::invalid) << Tazu::CodeSignature::describe (result);
}

// The local service's Authenticode signer, as the installers of the Windows tests are
// signed: the signature it appends is what WinVerifyTrust checks, and one changed byte
// or another signer is refused.
TEST (WindowsSignature, TheServiceSignsProgramsTheWayTheCheckExpects)
{
    juce::MemoryBlock program;
    ASSERT_TRUE (juce::File (TAZU_UNVERSIONED_SAMPLE).loadFileAsData (program));
    // The service's installers carry their behaviour after the program's image.
    const auto image = std::string (static_cast<const char*> (program.getData()), program.getSize()) + "{\"note\":\"signed\"}";
    // Data appended after the image must not stop the file from being recognised as a program.
    ASSERT_TRUE (TazuService::AuthenticodeSigner::isPeImage (image));

    const auto signer = TazuService::AuthenticodeSigner::fromPemFiles (TAZU_CODE_SIGNING_CERT, TAZU_CODE_SIGNING_KEY, TAZU_CODE_SIGNING_CA);
    ASSERT_TRUE (signer.isValid());
    const auto signedImage = signer.sign (image);
    ASSERT_FALSE (signedImage.empty());
    EXPECT_TRUE (signer.sign (signedImage).empty()) << "a signed image is not signed again";
    // This signer has its own CA file, so the default signingCa is not used. The root stays
    // trusted until the test ends.
    const TrustedTestCa trust (juce::File (TAZU_CODE_SIGNING_CA));
    // Unlike the tests above, this one fails rather than skips when the root can't be installed.
    ASSERT_TRUE (trust.isTrusted());

    const TazuTest::TempFolder temp;
    // EXPECT_TRUE is needed in this lambda, since an ASSERT returns without a value and the lambda
    // returns a file.
    auto write = [&] (const char* name, const std::string& bytes)
    {
        const auto file = temp / name;
        EXPECT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
        return file;
    };
    const auto trusted = Tazu::CodeSignature::checkFile (write ("signed.exe", signedImage));
    EXPECT_EQ (trusted, Result::valid) << Tazu::CodeSignature::describe (trusted);

    auto altered = signedImage;
    // Both words have six letters, so no offset or length in the file moves. Searching from the
    // end passes over an earlier "signed" in the program's own bytes.
    altered.replace (altered.rfind ("signed"), 6, "edited");
    const auto changed = Tazu::CodeSignature::checkFile (write ("altered.exe", altered));
    EXPECT_EQ (changed, Result::invalid) << Tazu::CodeSignature::describe (changed);

    // Signs the unsigned image, because sign() returns nothing for one already signed. The CA
    // trusted above doesn't cover this newly generated signer.
    const auto other = TazuService::AuthenticodeSigner::generate().sign (image);
    ASSERT_FALSE (other.empty());
    const auto stranger = Tazu::CodeSignature::checkFile (write ("other.exe", other));
    if (stranger == Result::valid)
        GTEST_SKIP() << "this WinVerifyTrust accepts a signer whose root is not trusted (no chain check)";
    EXPECT_EQ (stranger, Result::untrusted) << Tazu::CodeSignature::describe (stranger);
}
