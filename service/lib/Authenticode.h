#pragma once

#include <memory>
#include <string>

namespace TazuService
{

/** Authenticode signatures of Windows programs (PE images), as the Windows build's
    installer check expects them: the image padded with zeros to 8 bytes, its SHA-256
    Authenticode digest (everything but the checksum and the security directory entry) in
    an SpcIndirectDataContent signed by the certificate's key as PKCS#7 SignedData,
    appended as the certificate table the security directory points to.
    Any thread (const use). */
class AuthenticodeSigner
{
public:
    /** Loads a code-signing certificate and its private key (PEM), plus the certificates
        between it and its root (PEM, may be empty); invalid when one cannot be read. */
    static AuthenticodeSigner fromPemFiles (const std::string& certFile, const std::string& keyFile, const std::string& chainFile);

    /** A fresh self-signed signer no system trusts (for scenarios that sign with the wrong key). */
    static AuthenticodeSigner generate();

    AuthenticodeSigner();
    ~AuthenticodeSigner();
    AuthenticodeSigner (AuthenticodeSigner&&) noexcept;
    AuthenticodeSigner& operator= (AuthenticodeSigner&&) noexcept;

    bool isValid() const;

    /** The signed image; empty when the signer is invalid or the image is not an
        unsigned PE file. */
    std::string sign (const std::string& image) const;

    /** True when the data starts like a PE image ("MZ" and the "PE\0\0" it points to). */
    static bool isPeImage (const std::string& data);

private:
    struct Keys;
    std::unique_ptr<Keys> keys;
};

} // namespace TazuService
