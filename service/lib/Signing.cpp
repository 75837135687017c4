/*
 * Signs byte strings with Ed25519 and checks such signatures through OpenSSL. A Signer gets its
 * key from fromPemFile or generate; if that fails it stays without one, and isValid, publicKeyHex
 * and sign report this by false or an empty string instead of throwing. verify and hasTrailer are
 * static and need only the data, and for verify the public key in hex.
 */
#include "Signing.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace TazuService
{

// Owns the OpenSSL key and frees it exactly once; freeing a null pointer does nothing.
struct Signer::Key
{
    EVP_PKEY* pkey = nullptr;
    ~Key() { EVP_PKEY_free (pkey); }
};

// Defaulted here and not in the header, because unique_ptr needs the complete Key to destroy it.
Signer::Signer() = default;
Signer::~Signer() = default;
Signer::Signer (Signer&&) noexcept = default;
Signer& Signer::operator= (Signer&&) noexcept = default;

Signer Signer::fromPemFile (const std::string& path)
{
    Signer s;
    if (FILE* f = std::fopen (path.c_str(), "rb"))
    {
        EVP_PKEY* pkey = PEM_read_PrivateKey (f, nullptr, nullptr, nullptr);
        std::fclose (f);
        // Other key types are refused, since sign relies on a 64-byte signature made without a
        // separate digest.
        if (pkey != nullptr && EVP_PKEY_id (pkey) == EVP_PKEY_ED25519)
        {
            s.key = std::make_unique<Key>();
            s.key->pkey = pkey;
        }
        else
        {
            EVP_PKEY_free (pkey);
        }
    }
    return s;
}

Signer Signer::generate()
{
    Signer s;
    EVP_PKEY* pkey = nullptr;
    if (auto* ctx = EVP_PKEY_CTX_new_id (EVP_PKEY_ED25519, nullptr))
    {
        if (EVP_PKEY_keygen_init (ctx) == 1 && EVP_PKEY_keygen (ctx, &pkey) == 1)
        {
            s.key = std::make_unique<Key>();
            s.key->pkey = pkey;
        }
        EVP_PKEY_CTX_free (ctx);
    }
    return s;
}

bool Signer::isValid() const { return key != nullptr && key->pkey != nullptr; }

std::string Signer::publicKeyHex() const
{
    if (! isValid())
        return {};
    unsigned char raw[32];
    size_t len = sizeof (raw);
    // The length is checked too, since the loop below encodes all 32 bytes.
    if (EVP_PKEY_get_raw_public_key (key->pkey, raw, &len) != 1 || len != 32)
        return {};
    static const char* digits = "0123456789abcdef";
    std::string hex;
    for (auto b : raw)
    {
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    return hex;
}

std::string Signer::sign (const std::string& payload) const
{
    if (! isValid())
        return {};
    std::string out;
    auto* md = EVP_MD_CTX_new();
    unsigned char sig[signatureSize];
    size_t sigLen = sizeof (sig);
    // Ed25519 does its own hashing, so the digest argument must be null and the payload is passed
    // in a single call.
    bool ok = md != nullptr && EVP_DigestSignInit (md, nullptr, nullptr, nullptr, key->pkey) == 1
              && EVP_DigestSign (md, sig, &sigLen, reinterpret_cast<const unsigned char*> (payload.data()), payload.size())
                     == 1
              && sigLen == signatureSize;
    EVP_MD_CTX_free (md);
    if (! ok)
        return {};
    out.reserve (payload.size() + trailerSize);
    out = payload;
    out.append (reinterpret_cast<const char*> (sig), signatureSize);
    out.append (trailerMagic, 8);
    return out;
}

bool Signer::hasTrailer (const std::string& data)
{
    // The size test comes first, so the subtraction cannot wrap around for short data.
    return data.size() >= trailerSize && data.compare (data.size() - 8, 8, trailerMagic) == 0;
}

bool Signer::verify (const std::string& data, const std::string& publicKeyHex, std::string* payloadOut)
{
    if (! hasTrailer (data) || publicKeyHex.size() != 64)
        return false;
    unsigned char raw[32];
    for (size_t i = 0; i < 32; ++i)
    {
        auto nibble = [] (char c) -> int
        {
            if (c >= '0' && c <= '9')
                return c - '0';
            if (c >= 'a' && c <= 'f')
                return c - 'a' + 10;
            if (c >= 'A' && c <= 'F')
                return c - 'A' + 10;
            return -1;
        };
        int hi = nibble (publicKeyHex[2 * i]), lo = nibble (publicKeyHex[2 * i + 1]);
        // One character that is not a hex digit rejects the whole key.
        if (hi < 0 || lo < 0)
            return false;
        raw[i] = static_cast<unsigned char> (hi * 16 + lo);
    }
    auto* pkey = EVP_PKEY_new_raw_public_key (EVP_PKEY_ED25519, nullptr, raw, sizeof (raw));
    if (pkey == nullptr)
        return false;
    // With 100 bytes in all, the payload is bytes 0 to 27, the signature 28 to 91 and the magic 92
    // to 99.
    const size_t payloadSize = data.size() - trailerSize;
    auto* md = EVP_MD_CTX_new();
    bool ok = md != nullptr && EVP_DigestVerifyInit (md, nullptr, nullptr, nullptr, pkey) == 1
              && EVP_DigestVerify (md, reinterpret_cast<const unsigned char*> (data.data() + payloadSize), signatureSize, reinterpret_cast<const unsigned char*> (data.data()), payloadSize)
                     == 1;
    EVP_MD_CTX_free (md);
    EVP_PKEY_free (pkey);
    // payloadOut is left untouched when verification fails.
    if (ok && payloadOut != nullptr)
        *payloadOut = data.substr (0, payloadSize);
    return ok;
}

} // namespace TazuService
