/*
 * Checks a signed blob laid out as payload, 64-byte signature, 8-byte marker. The file variant
 * maps the file and hands the bytes to the memory variant, which parses the key, looks for the
 * marker and has OpenSSL verify the signature over the payload. Key parsing comes first, so a bad
 * key yields noKey even for unsigned data.
 */
#include "CodeSignature.h"

#include <openssl/evp.h>

#include <cstring>
#include <memory>

namespace Tazu::CodeSignature
{
namespace
{
    constexpr size_t publicKeySize = 32;

    bool keyFromHex (const juce::String& hex, unsigned char (&key)[publicKeySize])
    {
        const auto text = hex.trim();
        // Length and alphabet are checked first because getHexValue32 skips characters that are
        // not hex digits, so a typo would otherwise yield a wrong key instead of a refusal.
        if (text.length() != (int) publicKeySize * 2 || ! text.containsOnly ("0123456789abcdefABCDEF"))
            return false;
        for (size_t i = 0; i < publicKeySize; ++i)
            key[i] = (unsigned char) text.substring ((int) i * 2, (int) i * 2 + 2).getHexValue32();
        return true;
    }

    struct KeyFree
    {
        void operator() (EVP_PKEY* key) const { EVP_PKEY_free (key); }
    };
    struct ContextFree
    {
        void operator() (EVP_MD_CTX* context) const { EVP_MD_CTX_free (context); }
    };
} // namespace

Result checkData (const void* data, size_t size, const juce::String& publicKeyHex)
{
    unsigned char rawKey[publicKeySize];
    if (! keyFromHex (publicKeyHex, rawKey))
        return Result::noKey;

    const auto* bytes = static_cast<const unsigned char*> (data);
    // The size test guards the subtraction below: anything under 72 bytes has no room for a
    // trailer, and the unsigned payload size would wrap.
    if (bytes == nullptr || size < signatureSize + magicSize
        || std::memcmp (bytes + size - magicSize, trailerMagic, magicSize) != 0)
        return Result::notSigned;

    // For 172 bytes the payload is bytes 0 to 99, the signature 100 to 163 and the marker 164 to
    // 171. The marker itself is not covered by the signature.
    const auto payloadSize = size - signatureSize - magicSize;
    const auto* signature = bytes + payloadSize;

    std::unique_ptr<EVP_PKEY, KeyFree> key (EVP_PKEY_new_raw_public_key (EVP_PKEY_ED25519, nullptr, rawKey, publicKeySize));
    std::unique_ptr<EVP_MD_CTX, ContextFree> context (EVP_MD_CTX_new());
    if (key == nullptr || context == nullptr)
        return Result::noKey;

    // The digest argument stays null because Ed25519 does its own hashing; OpenSSL rejects a named
    // digest here.
    if (EVP_DigestVerifyInit (context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return Result::noKey;

    const auto verdict = EVP_DigestVerify (context.get(), signature, signatureSize, bytes, payloadSize);
    // OpenSSL returns 0 for a mismatch and may return a negative value for other errors, so only
    // exactly 1 counts as valid.
    return verdict == 1 ? Result::valid : Result::invalid;
}

Result checkFile (const juce::File& file, const juce::String& publicKeyHex)
{
    if (! file.existsAsFile())
        return Result::unreadable;

    // An empty file cannot be mapped, so without this test it would be reported as unreadable.
    if (file.getSize() == 0)
        return Result::notSigned;

    // Mapped read-only: the whole payload is one message for Ed25519.
    juce::MemoryMappedFile mapped (file, juce::MemoryMappedFile::readOnly, false);
    if (mapped.getData() == nullptr || (juce::int64) mapped.getSize() != file.getSize())
        return Result::unreadable;

    return checkData (mapped.getData(), mapped.getSize(), publicKeyHex);
}

juce::String describe (Result result)
{
    switch (result)
    {
        case Result::valid:
            return "valid signature";
        case Result::notSigned:
            return "not signed";
        case Result::invalid:
            return "signature does not match";
        case Result::unreadable:
            return "file cannot be read";
        case Result::noKey:
            return "no signing key to check against";
        case Result::untrusted:
            return "signer not trusted";
    }
    return {};
}
} // namespace Tazu::CodeSignature
