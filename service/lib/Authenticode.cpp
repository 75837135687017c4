/*
 * Signs PE images in memory and tells whether data has the layout of one. layoutOf finds the two
 * header fields the digest leaves out; sign hashes the padded image around them, wraps the digest
 * in hand-built DER, has OpenSSL sign it as PKCS#7 and appends the result as the certificate
 * table. The certificate and key come from PEM files or are generated, and a signer takes them
 * over only at the last step of either route. A null keys pointer therefore marks an invalid
 * signer, and sign reports failure as an empty string.
 */
#include "Authenticode.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs7.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <cstdint>
#include <vector>

namespace TazuService
{
namespace
{
    // SPC_INDIRECT_DATA_OBJID and SPC_PE_IMAGE_DATAOBJ, DER without their tag.
    constexpr const char* indirectDataOid = "1.3.6.1.4.1.311.2.1.4";
    const std::string peImageDataOid ("\x06\x0a\x2b\x06\x01\x04\x01\x82\x37\x02\x01\x0f", 12);
    const std::string sha256Oid ("\x06\x09\x60\x86\x48\x01\x65\x03\x04\x02\x01", 11);

    // Reads little-endian on a host of either byte order. The caller must have checked that four
    // bytes exist at the offset; the unsigned cast stops bytes above 0x7f from being sign-extended
    // into the result.
    uint32_t readU32 (const std::string& d, size_t at)
    {
        uint32_t v = 0;
        for (int i = 3; i >= 0; --i)
            v = (v << 8) | static_cast<unsigned char> (d[at + (size_t) i]);
        return v;
    }

    uint16_t readU16 (const std::string& d, size_t at)
    {
        return (uint16_t) (static_cast<unsigned char> (d[at]) | (static_cast<unsigned char> (d[at + 1]) << 8));
    }

    void writeU32 (std::string& d, size_t at, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            d[at + (size_t) i] = (char) ((v >> (8 * i)) & 0xff);
    }

    /** Where the checksum and the security directory entry of a PE image are. */
    struct PeLayout
    {
        size_t checksum = 0;
        size_t securityDirectory = 0;
    };

    // Walks from the DOS header to the optional header and fills out only on success. With the PE
    // signature at 0x80, the optional header starts at 0x98 and the checksum is at 0xd8; in a
    // 64-bit image the directories start at 0x108 and the security entry, the fifth, is at 0x128.
    bool layoutOf (const std::string& d, PeLayout& out)
    {
        if (d.size() < 0x40 || d.compare (0, 2, "MZ") != 0)
            return false;
        const size_t pe = readU32 (d, 0x3c);
        // Testing pe against the size first keeps the subtraction from wrapping. The 24 bytes are
        // the signature and file header, the 2 more are the magic read below.
        if (pe > d.size() || d.size() - pe < 24 + 2 || d.compare (pe, 4, std::string ("PE\0\0", 4)) != 0)
            return false;
        const size_t optional = pe + 24;
        const size_t optionalSize = readU16 (d, pe + 20);
        const auto magic = readU16 (d, optional);
        const size_t directories = optional + (magic == 0x20b ? 112 : magic == 0x10b ? 96
                                                                                     : 0);
        // An unknown magic leaves directories equal to optional. The directory count, stored just
        // before the table, is read last, once the range checks have shown that it lies inside the
        // data.
        if (directories == optional || optional + optionalSize > d.size() || directories + 5 * 8 > optional + optionalSize
            || readU32 (d, directories - 4) < 5)
            return false;
        out.checksum = optional + 64;
        out.securityDirectory = directories + 4 * 8;
        return true;
    }

    // Encodes one DER element, so nested calls build from the inside out. Content of 300 bytes
    // gets the length bytes 82 01 2c; the longest form here has two length bytes, so content must
    // stay below 65536 bytes.
    std::string der (unsigned char tag, const std::string& content)
    {
        std::string out (1, (char) tag);
        const auto n = content.size();
        if (n < 0x80)
            out += (char) n;
        else if (n < 0x100)
            out += std::string { '\x81', (char) n };
        else
            out += std::string { '\x82', (char) (n >> 8), (char) (n & 0xff) };
        return out + content;
    }

    /** SpcIndirectDataContent: the image's kind (SpcPeImageData with the customary
    "<<<Obsolete>>>" link) and its SHA-256 digest. */
    std::string indirectDataContent (const unsigned char* digest, size_t digestSize)
    {
        // The link text is stored as big-endian UTF-16, a zero before each character, so its 14
        // characters become 28 bytes.
        std::string obsolete;
        for (char c : std::string ("<<<Obsolete>>>"))
            obsolete += std::string { '\0', c };
        const std::string flags ("\x03\x01\x00", 3);
        const auto peImageData = der (0x30, flags + der (0xa0, der (0xa2, der (0x80, obsolete))));
        const auto data = der (0x30, peImageDataOid + peImageData);
        const auto algorithm = der (0x30, sha256Oid + std::string ("\x05\x00", 2));
        const auto messageDigest = der (0x30, algorithm + der (0x04, std::string ((const char*) digest, digestSize)));
        return der (0x30, data + messageDigest);
    }

    // Counts the tag and length bytes in front of a value. A first length byte below 0x80 is the
    // length itself; otherwise its low seven bits say how many length bytes follow, so 0x82 gives
    // a header of 4.
    size_t headerSize (const std::string& derValue)
    {
        const auto first = static_cast<unsigned char> (derValue[1]);
        return first < 0x80 ? 2 : 2 + (first & 0x7f);
    }
} // namespace

// Owns the OpenSSL objects. The free functions accept null, so a half-loaded set can be dropped at
// any point of loading.
struct AuthenticodeSigner::Keys
{
    X509* certificate = nullptr;
    EVP_PKEY* key = nullptr;
    std::vector<X509*> chain;

    ~Keys()
    {
        X509_free (certificate);
        EVP_PKEY_free (key);
        for (auto* c : chain)
            X509_free (c);
    }
};

// Defaulted here rather than in the header because destroying the unique_ptr needs the complete
// Keys type.
AuthenticodeSigner::AuthenticodeSigner() = default;
AuthenticodeSigner::~AuthenticodeSigner() = default;
AuthenticodeSigner::AuthenticodeSigner (AuthenticodeSigner&&) noexcept = default;
AuthenticodeSigner& AuthenticodeSigner::operator= (AuthenticodeSigner&&) noexcept = default;

AuthenticodeSigner AuthenticodeSigner::fromPemFiles (const std::string& certFile, const std::string& keyFile, const std::string& chainFile)
{
    AuthenticodeSigner s;
    auto keys = std::make_unique<Keys>();
    if (BIO* b = BIO_new_file (certFile.c_str(), "rb"))
    {
        keys->certificate = PEM_read_bio_X509 (b, nullptr, nullptr, nullptr);
        BIO_free (b);
    }
    if (BIO* b = BIO_new_file (keyFile.c_str(), "rb"))
    {
        keys->key = PEM_read_bio_PrivateKey (b, nullptr, nullptr, nullptr);
        BIO_free (b);
    }
    if (! chainFile.empty())
    {
        BIO* b = BIO_new_file (chainFile.c_str(), "rb");
        // Returning s before keys is moved into it leaves the signer invalid, while the unique_ptr
        // releases what was already read.
        if (b == nullptr)
            return s;
        while (X509* c = PEM_read_bio_X509 (b, nullptr, nullptr, nullptr))
            keys->chain.push_back (c);
        BIO_free (b);
    }
    ERR_clear_error(); // the end of the chain file
    // A certificate and key that each load but do not belong together are refused here, before
    // sign could use them.
    if (keys->certificate != nullptr && keys->key != nullptr && X509_check_private_key (keys->certificate, keys->key) == 1)
        s.keys = std::move (keys);
    return s;
}

AuthenticodeSigner AuthenticodeSigner::generate()
{
    AuthenticodeSigner s;
    auto keys = std::make_unique<Keys>();
    keys->key = EVP_RSA_gen (2048);
    keys->certificate = X509_new();
    if (keys->key == nullptr || keys->certificate == nullptr)
        return s;
    auto* c = keys->certificate;
    // The field counts from zero, so 2 means an X.509 version 3 certificate.
    X509_set_version (c, 2);
    ASN1_INTEGER_set (X509_get_serialNumber (c), 1);
    // Validity starts an hour in the past, which tolerates a verifier whose clock runs slightly
    // behind, and ends 365 days from now.
    X509_gmtime_adj (X509_getm_notBefore (c), -3600);
    X509_gmtime_adj (X509_getm_notAfter (c), 3600L * 24 * 365);
    auto* name = X509_get_subject_name (c);
    X509_NAME_add_entry_by_txt (name, "CN", MBSTRING_ASC, (const unsigned char*) "Tazu Other Signer", -1, -1, 0);
    X509_set_issuer_name (c, name);
    X509_set_pubkey (c, keys->key);
    // Signing comes last because the signature covers all the fields set above. The call returns
    // the signature's size, hence the test for more than zero.
    if (X509_sign (c, keys->key, EVP_sha256()) > 0)
        s.keys = std::move (keys);
    return s;
}

bool AuthenticodeSigner::isValid() const { return keys != nullptr; }

bool AuthenticodeSigner::isPeImage (const std::string& data)
{
    PeLayout layout;
    return layoutOf (data, layout);
}

std::string AuthenticodeSigner::sign (const std::string& input) const
{
    PeLayout layout;
    // A security entry that is not all zero means the image already has a certificate table, and
    // such an image is refused.
    if (! isValid() || ! layoutOf (input, layout) || readU32 (input, layout.securityDirectory) != 0
        || readU32 (input, layout.securityDirectory + 4) != 0)
        return {};

    // The certificate table starts at an 8-byte boundary; the padding is part of the digest.
    std::string image = input;
    // An image of 1001 bytes gets 7 zeros; one that is already a multiple of 8 gets none, thanks
    // to the outer modulo.
    image.append ((8 - image.size() % 8) % 8, '\0');

    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestSize = 0;
    {
        EVP_MD_CTX* md = EVP_MD_CTX_new();
        const auto* d = image.data();
        // Three ranges skip the 4-byte checksum and the 8-byte security entry. That is why the
        // entry can be filled in after signing without changing the digest.
        const auto ok = md != nullptr && EVP_DigestInit_ex (md, EVP_sha256(), nullptr) == 1
                        && EVP_DigestUpdate (md, d, layout.checksum) == 1
                        && EVP_DigestUpdate (md, d + layout.checksum + 4, layout.securityDirectory - layout.checksum - 4) == 1
                        && EVP_DigestUpdate (md, d + layout.securityDirectory + 8, image.size() - layout.securityDirectory - 8) == 1
                        && EVP_DigestFinal_ex (md, digest, &digestSize) == 1;
        EVP_MD_CTX_free (md);
        if (! ok)
            return {};
    }
    const auto content = indirectDataContent (digest, digestSize);

    // The signed attributes' message digest covers the content's value without its own
    // tag and length; the content is then swapped for the typed SpcIndirectDataContent.
    std::string signedData;
    PKCS7* p7 = PKCS7_new();
    bool ok = p7 != nullptr && PKCS7_set_type (p7, NID_pkcs7_signed) == 1;
    PKCS7_SIGNER_INFO* si = ok ? PKCS7_add_signature (p7, keys->certificate, keys->key, EVP_sha256()) : nullptr;
    // The content type attribute is set by hand to the indirect data type, since the content
    // OpenSSL sees while signing is plain data.
    ok = si != nullptr
         && PKCS7_add_signed_attribute (si, NID_pkcs9_contentType, V_ASN1_OBJECT, OBJ_txt2obj (indirectDataOid, 1)) == 1
         && PKCS7_add_certificate (p7, keys->certificate) == 1;
    for (auto* c : keys->chain)
        ok = ok && PKCS7_add_certificate (p7, c) == 1;
    ok = ok && PKCS7_content_new (p7, NID_pkcs7_data) == 1;
    if (BIO* bio = ok ? PKCS7_dataInit (p7, nullptr) : nullptr)
    {
        const auto skip = headerSize (content);
        ok = BIO_write (bio, content.data() + skip, (int) (content.size() - skip)) == (int) (content.size() - skip)
             && PKCS7_dataFinal (p7, bio) == 1;
        BIO_free_all (bio);
    }
    else
    {
        ok = false;
    }
    if (ok)
    {
        // The swap can follow the signing because the signature covers the signed attributes, not
        // the content's wrapper. Each pointer is nulled once its new owner has it, so the frees
        // below release only what was not handed over.
        PKCS7* typed = PKCS7_new();
        ASN1_STRING* value = ASN1_STRING_new();
        ok = typed != nullptr && value != nullptr && ASN1_STRING_set (value, content.data(), (int) content.size()) == 1;
        if (ok)
        {
            typed->type = OBJ_txt2obj (indirectDataOid, 1);
            typed->d.other = ASN1_TYPE_new();
            ASN1_TYPE_set (typed->d.other, V_ASN1_SEQUENCE, value);
            value = nullptr;
            ok = PKCS7_set_content (p7, typed) == 1;
            if (ok)
                typed = nullptr;
        }
        ASN1_STRING_free (value);
        PKCS7_free (typed);
    }
    if (ok)
    {
        unsigned char* out = nullptr;
        // With a null out pointer OpenSSL allocates the buffer itself, so it has to be freed with
        // OPENSSL_free.
        const int n = i2d_PKCS7 (p7, &out);
        if (n > 0)
            signedData.assign ((const char*) out, (size_t) n);
        OPENSSL_free (out);
    }
    PKCS7_free (p7);
    if (signedData.empty())
        return {};

    // WIN_CERTIFICATE: length, revision 2.0, type PKCS_SIGNED_DATA, the DER, zeros to 8 bytes.
    std::string table (8, '\0');
    table += signedData;
    table.append ((8 - table.size() % 8) % 8, '\0');
    // The length counts the 8-byte header and the padding too: a DER of 1500 bytes makes 1508,
    // padded to 1512.
    writeU32 (table, 0, (uint32_t) table.size());
    table[4] = '\x00';
    table[5] = '\x02';
    table[6] = '\x02';
    table[7] = '\x00';

    // The entry takes a file offset, not a memory address. It is the image's size before the table
    // is appended.
    writeU32 (image, layout.securityDirectory, (uint32_t) image.size());
    writeU32 (image, layout.securityDirectory + 4, (uint32_t) table.size());
    return image + table;
}

} // namespace TazuService
