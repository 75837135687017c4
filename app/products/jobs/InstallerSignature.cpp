#include "InstallerSignature.h"

#include <BuildSettings.h>

#include <openssl/evp.h>

#include <cstring>
#include <memory>

namespace
{
constexpr size_t signatureSize = 64;
constexpr const char magic[] = "TAZUSIG1";
constexpr size_t magicSize = 8;

bool parseKey (const juce::String& hex, unsigned char (&key)[32])
{
    const auto digits = hex.trim();
    if (digits.length() != 64 || ! digits.containsOnly ("0123456789abcdefABCDEF"))
        return false;
    for (int i = 0; i < 32; ++i)
        key[i] = (unsigned char) digits.substring (i * 2, i * 2 + 2).getHexValue32();
    return true;
}
} // namespace

namespace InstallerSignature
{
bool isValid (const juce::File& file)
{
    return isValid (file, Tazu::BuildSettings::signingPublicKeyHex());
}

bool isValid (const juce::File& file, const juce::String& publicKeyHex)
{
    unsigned char key[32];
    if (! parseKey (publicKeyHex, key))
        return false;

    juce::MemoryBlock bytes;
    if (! file.existsAsFile() || ! file.loadFileAsData (bytes) || bytes.getSize() <= signatureSize + magicSize)
        return false;

    const auto* data = static_cast<const unsigned char*> (bytes.getData());
    const auto payloadSize = bytes.getSize() - signatureSize - magicSize;
    if (std::memcmp (data + payloadSize + signatureSize, magic, magicSize) != 0)
        return false;

    std::unique_ptr<EVP_PKEY, decltype (&EVP_PKEY_free)> publicKey (
        EVP_PKEY_new_raw_public_key (EVP_PKEY_ED25519, nullptr, key, sizeof (key)), EVP_PKEY_free);
    std::unique_ptr<EVP_MD_CTX, decltype (&EVP_MD_CTX_free)> context (EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (publicKey == nullptr || context == nullptr
        || EVP_DigestVerifyInit (context.get(), nullptr, nullptr, nullptr, publicKey.get()) != 1)
        return false;

    return EVP_DigestVerify (context.get(), data + payloadSize, signatureSize, data, payloadSize) == 1;
}
} // namespace InstallerSignature
