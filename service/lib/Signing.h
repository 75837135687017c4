#pragma once

#include <memory>
#include <string>

namespace TazuService
{

/** Installer signatures: a signed file is the payload, the 64-byte Ed25519 signature
    of the payload, then the 8 ASCII bytes "TAZUSIG1". Any thread (const use). */
class Signer
{
public:
    static constexpr const char* trailerMagic = "TAZUSIG1";
    static constexpr size_t signatureSize = 64;
    static constexpr size_t trailerSize = signatureSize + 8;

    /** Loads an Ed25519 private key (PEM); invalid when the file cannot be read. */
    static Signer fromPemFile (const std::string& path);

    /** A fresh random key pair (for scenarios that sign with the wrong key). */
    static Signer generate();

    Signer();
    ~Signer();
    Signer (Signer&&) noexcept;
    Signer& operator= (Signer&&) noexcept;

    bool isValid() const;

    /** Raw 32-byte public key as 64 lower-case hex digits. */
    std::string publicKeyHex() const;

    /** payload + signature + trailer magic; empty when the key is invalid. */
    std::string sign (const std::string& payload) const;

    /** True when data ends in a trailer whose signature of the rest verifies with the
        public key; the payload then goes to payloadOut when given. */
    static bool verify (const std::string& data, const std::string& publicKeyHex, std::string* payloadOut = nullptr);

    /** True when data ends in the trailer magic (whether or not it verifies). */
    static bool hasTrailer (const std::string& data);

private:
    struct Key;
    std::unique_ptr<Key> key;
};

} // namespace TazuService
