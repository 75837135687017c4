#pragma once

#include <juce_core/juce_core.h>

namespace Tazu
{
/** The code-signature check of downloaded executables. A signed file is its payload
    followed by a trailer: the 64-byte Ed25519 signature of the payload and the 8 ASCII
    bytes "TAZUSIG1". The trailer does not keep an executable from running.
    Stateless; any thread. */
namespace CodeSignature
{
    enum class Result
    {
        valid, // signed with the key, payload unchanged
        notSigned, // no trailer
        invalid, // a trailer whose signature does not match (altered, or another key)
        unreadable, // missing, not a file, or cannot be read
        noKey, // no usable public key to check against
        untrusted // signed and unchanged, but by a signer this system does not trust (Windows)
    };

    constexpr const char* trailerMagic = "TAZUSIG1";
    constexpr size_t signatureSize = 64;
    constexpr size_t magicSize = 8;

    /** Checks the file against the raw Ed25519 public key given as 64 hex digits. */
    Result checkFile (const juce::File& file, const juce::String& publicKeyHex);

    /** The check of a downloaded installer before it runs. Linux: the trailer against the
        maker's key of the build (BuildSettings). Windows: the file's Authenticode
        signature through WinVerifyTrust (no revocation look-up, no user interface). */
    Result checkFile (const juce::File& file);

    /** The same for bytes in memory. */
    Result checkData (const void* data, size_t size, const juce::String& publicKeyHex);

    /** Short English text for the log. */
    juce::String describe (Result result);
} // namespace CodeSignature
} // namespace Tazu
